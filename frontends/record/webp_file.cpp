#include "frontends/record/webp_file.h"

#include <errno.h>

namespace {

// Opaque black: what a player shows before the first frame and between loops.
constexpr uint32_t background_colour = webp_pixel_format.opaque;

} // namespace

std::string webp_file::encoder_failure() const
{
    const char *reason = encoder_ != nullptr ? WebPAnimEncoderGetError(encoder_) : nullptr;
    return "can't write " + path_ + ": " + (reason != nullptr && reason[0] != 0 ? reason : "WebP encoding failed");
}

bool webp_file::open(const std::string &path, std::string &error)
{
    abandon();
    path_ = path;
    if (!output_.open(path, error))
        return false;

    WebPAnimEncoderOptions options;
    if (!WebPAnimEncoderOptionsInit(&options) || !WebPConfigInit(&config_) || !WebPPictureInit(&picture_)) {
        error = "can't write " + path + ": this libwebp is not the one the recorder was built with";
        abandon();
        return false;
    }
    options.anim_params.loop_count = 0; // for ever
    options.anim_params.bgcolor = background_colour;
    // Each frame stored whichever way comes out smallest: the changed
    // rectangle or the whole picture, blended onto the one before or not.
    options.minimize_size = 1;
    config_.lossless = 1;
    // Measured on whole runs: effort 1 of 6 at quality 25 gives a smaller
    // file than libwebp's defaults (4 at 75) in half the time, for the
    // committed font and for random glyphs alike. Under quality 25 the files
    // come out 10 % larger; more effort or quality takes longer and saves
    // at most 0.3 %.
    config_.method = 1;
    config_.quality = 25;
    picture_.use_argb = 1;
    picture_.width = webp_width;
    picture_.height = webp_height;
    encoder_ = WebPAnimEncoderNew(webp_width, webp_height, &options);
    if (encoder_ == nullptr || !WebPPictureAlloc(&picture_)) {
        error = "can't write " + path + ": out of memory for the WebP encoder";
        abandon();
        return false;
    }
    frames_ = 0;
    return true;
}

bool webp_file::add_frame(int start_ms, std::string &error)
{
    if (!WebPAnimEncoderAdd(encoder_, &picture_, start_ms, &config_)) {
        error = encoder_failure();
        return false;
    }
    ++frames_;
    return true;
}

bool webp_file::finish(int end_ms, std::string &error)
{
    if (frames_ == 0) {
        error = "can't write " + path_ + ": no frame to put in it";
        abandon();
        return false;
    }
    WebPData data;
    WebPDataInit(&data);
    if (!WebPAnimEncoderAdd(encoder_, nullptr, end_ms, nullptr) || !WebPAnimEncoderAssemble(encoder_, &data)) {
        error = encoder_failure();
        WebPDataClear(&data);
        abandon();
        return false;
    }
    FILE *stream = output_.stream();
    if (fwrite(data.bytes, 1, data.size, stream) != data.size)
        output_.note_write_error(errno);
    WebPDataClear(&data);
    const bool written = output_.commit(error);
    abandon();
    return written;
}

void webp_file::abandon()
{
    if (encoder_ != nullptr) {
        WebPAnimEncoderDelete(encoder_);
        encoder_ = nullptr;
    }
    WebPPictureFree(&picture_);
    output_.abandon();
    frames_ = 0;
}
