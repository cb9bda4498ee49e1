#include "frontends/record/webp_file.h"

#include <errno.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Opaque black: what a player shows before the first frame and between loops.
constexpr uint32_t background_colour = 0xFF000000;

} // namespace

std::string webp_file::encoder_failure() const
{
    const char *reason = encoder_ != nullptr ? WebPAnimEncoderGetError(encoder_) : nullptr;
    return "can't write " + path_ + ": " + (reason != nullptr && reason[0] != 0 ? reason : "WebP encoding failed");
}

std::string webp_file::write_failure(int error_number) const
{
    return "can't write " + path_ + ": " + strerror(error_number);
}

bool webp_file::open(const std::string &path, std::string &error)
{
    abandon();
    path_ = path;
    struct stat status;
    if (stat(path.c_str(), &status) == 0 && !S_ISREG(status.st_mode)) {
        error = "can't write " + path + ": not a regular file";
        return false;
    }
    std::string pattern = path + ".XXXXXX";
    const int descriptor = mkstemp(pattern.data());
    if (descriptor < 0) {
        error = write_failure(errno);
        return false;
    }
    temporary_path_ = pattern;
    // mkstemp makes the file private; a finished WebP is as any new file.
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(descriptor, 0666 & ~mask);
    file_ = fdopen(descriptor, "wb");
    if (file_ == nullptr) {
        error = write_failure(errno);
        close(descriptor);
        abandon();
        return false;
    }

    WebPAnimEncoderOptions options;
    if (!WebPAnimEncoderOptionsInit(&options) || !WebPConfigInit(&config_) || !WebPPictureInit(&picture_)) {
        error = "can't write " + path + ": this libwebp is not the one the recorder was built with";
        abandon();
        return false;
    }
    options.anim_params.loop_count = 0; // for ever
    options.anim_params.bgcolor = background_colour;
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
    int write_errno = 0;
    if (fwrite(data.bytes, 1, data.size, file_) != data.size || fflush(file_) != 0)
        write_errno = errno;
    WebPDataClear(&data);
    if (fclose(file_) != 0 && write_errno == 0)
        write_errno = errno;
    file_ = nullptr;
    if (write_errno == 0 && rename(temporary_path_.c_str(), path_.c_str()) != 0)
        write_errno = errno;
    if (write_errno != 0) {
        error = write_failure(write_errno);
        abandon();
        return false;
    }
    temporary_path_.clear();
    abandon();
    return true;
}

void webp_file::abandon()
{
    if (encoder_ != nullptr) {
        WebPAnimEncoderDelete(encoder_);
        encoder_ = nullptr;
    }
    WebPPictureFree(&picture_);
    if (file_ != nullptr) {
        fclose(file_);
        file_ = nullptr;
    }
    if (!temporary_path_.empty()) {
        unlink(temporary_path_.c_str());
        temporary_path_.clear();
    }
    frames_ = 0;
}
