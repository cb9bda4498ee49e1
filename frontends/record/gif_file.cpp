/*
 * Encodes frames into a GIF through giflib, whose output comes back through a callback that writes
 * to the output file's stream. The file is opened first; the encoder is created only when the
 * first frame arrives, as the header needs that frame's palette, and finishing closes the encoder
 * before the file is committed. The palette kept from the first frame decides which later frames
 * carry a colour map of their own. The stream has to stay set until giflib is closed, because
 * closing still writes.
 */
#include "frontends/record/gif_file.h"

#include <errno.h>
#include <string.h>

#include <algorithm>
#include <memory>

namespace {

struct colour_map_deleter {
    void operator()(ColorMapObject *map) const { GifFreeMapObject(map); }
};
using colour_map = std::unique_ptr<ColorMapObject, colour_map_deleter>;

colour_map make_colour_map(const gif_palette &palette)
{
    return colour_map(GifMakeMapObject(256, palette.colours));
}

} // namespace

bool gif_palette::operator==(const gif_palette &other) const
{
    // The three channel bytes leave no padding, so comparing the raw memory compares the colours
    // alone.
    return memcmp(colours, other.colours, sizeof colours) == 0;
}

gif_palette gif_palette_from_dac(const uint8_t (*dac)[3])
{
    rgb_colour colours[dac_entries];
    dac_colour_table(dac, colours);
    gif_palette palette;
    for (int i = 0; i < 256; ++i)
        palette.colours[i] = {colours[i].red, colours[i].green, colours[i].blue};
    return palette;
}

int write_gif_bytes(GifFileType *gif, const GifByteType *bytes, int count)
{
    gif_file &file = *static_cast<gif_file *>(gif->UserData);
    if (fwrite(bytes, 1, static_cast<size_t>(count), file.file_) == static_cast<size_t>(count))
        return count;
    // giflib takes a short count as a failed write but can't tell why, so the cause is kept here
    // for failure(), which prefers it to giflib's own text.
    file.write_errno_ = errno;
    return 0;
}

std::string gif_file::failure(const char *what) const
{
    const char *reason = write_errno_ != 0 ? strerror(write_errno_) : what;
    return "can't write " + path_ + ": " + reason;
}

bool gif_file::open(const std::string &path, std::string &error)
{
    path_ = path;
    write_errno_ = 0;
    if (!output_.open(path, error))
        return false;
    file_ = output_.stream();
    return true;
}

bool gif_file::start(const gif_palette &palette, std::string &error)
{
    int gif_error = 0;
    gif_ = EGifOpen(this, write_gif_bytes, &gif_error);
    if (gif_ == nullptr) {
        error = failure(GifErrorString(gif_error));
        return false;
    }
    EGifSetGifVersion(gif_, true);
    global_ = palette;
    // giflib makes its own copy of the map, so this one may go when the function returns.
    const colour_map map = make_colour_map(palette);
    // NETSCAPE2.0, loop count 0: play for ever.
    static const unsigned char loop_forever[] = {1, 0, 0};
    if (map == nullptr || EGifPutScreenDesc(gif_, gif_width, gif_height, 8, 0, map.get()) == GIF_ERROR ||
        EGifPutExtensionLeader(gif_, APPLICATION_EXT_FUNC_CODE) == GIF_ERROR ||
        EGifPutExtensionBlock(gif_, 11, "NETSCAPE2.0") == GIF_ERROR ||
        EGifPutExtensionBlock(gif_, sizeof loop_forever, loop_forever) == GIF_ERROR ||
        EGifPutExtensionTrailer(gif_) == GIF_ERROR) {
        error = failure(GifErrorString(gif_->Error));
        return false;
    }
    return true;
}

bool gif_file::add_frame(const gif_frame &frame, std::string &error)
{
    // This also refuses frames after finish() or abandon(), when gif_ is null too and start()
    // would otherwise set up an encoder with no stream to write to.
    if (file_ == nullptr) {
        error = "can't write " + path_ + ": not open";
        return false;
    }
    const bool first = gif_ == nullptr;
    if (first && !start(*frame.palette, error))
        return false;
    // A frame in which nothing changed still has to carry its delay, and an image needs at least
    // one pixel to do so.
    gif_area area = frame.changed;
    if (first)
        area = {0, 0, gif_width, gif_height};
    else if (area.empty())
        area = {0, 0, 1, 1};
    return put_image(frame, area, error);
}

bool gif_file::put_image(const gif_frame &frame, const gif_area &area, std::string &error)
{
    GraphicsControlBlock control{};
    control.DisposalMode = DISPOSE_DO_NOT;
    control.DelayTime = std::clamp(frame.delay, 0, 65535);
    // No transparent index: it would break the long runs of black that LZW
    // packs well, and the files come out larger.
    control.TransparentColor = NO_TRANSPARENT_COLOR;
    GifByteType extension[4];
    const size_t extension_length = EGifGCBToExtension(&control, extension);
    // The first frame's palette has just been stored in global_, so that frame gets no local map.
    const bool own_colours = *frame.palette != global_;
    const colour_map local = own_colours ? make_colour_map(*frame.palette) : nullptr;
    if ((own_colours && local == nullptr) ||
        EGifPutExtension(gif_, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(extension_length), extension) == GIF_ERROR ||
        EGifPutImageDesc(gif_, area.left, area.top, area.width, area.height, false, local.get()) == GIF_ERROR) {
        error = failure(GifErrorString(gif_->Error));
        return false;
    }
    for (int y = area.top; y < area.top + area.height; ++y) {
        if (EGifPutLine(gif_, frame.lines[y] + area.left, area.width) == GIF_ERROR) {
            error = failure(GifErrorString(gif_->Error));
            return false;
        }
    }
    return true;
}

bool gif_file::finish(std::string &error)
{
    if (gif_ == nullptr) {
        error = "can't write " + path_ + ": no frame to put in it";
        abandon();
        return false;
    }
    int gif_error = 0;
    const bool encoded = EGifCloseFile(gif_, &gif_error) == GIF_OK;
    // Cleared before abandon() can run, which would otherwise close the encoder a second time.
    gif_ = nullptr;
    if (!encoded) {
        error = failure(GifErrorString(gif_error));
        abandon();
        return false;
    }
    file_ = nullptr;
    output_.note_write_error(write_errno_);
    return output_.commit(error);
}

void gif_file::abandon()
{
    if (gif_ != nullptr) {
        EGifCloseFile(gif_, nullptr);
        gif_ = nullptr;
    }
    file_ = nullptr;
    output_.abandon();
}
