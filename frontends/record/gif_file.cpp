#include "frontends/record/gif_file.h"

#include <errno.h>
#include <string.h>

#include <algorithm>
#include <memory>

namespace {

uint32_t packed(const GifColorType &colour)
{
    return uint32_t{colour.Red} << 16 | uint32_t{colour.Green} << 8 | colour.Blue;
}

struct colour_map_deleter {
    void operator()(ColorMapObject *map) const { GifFreeMapObject(map); }
};
using colour_map = std::unique_ptr<ColorMapObject, colour_map_deleter>;

colour_map make_colour_map(const gif_palette &palette)
{
    return colour_map(GifMakeMapObject(256, palette.colours));
}

struct rectangle {
    int left = gif_width, top = gif_height, right = -1, bottom = -1; // inclusive

    bool empty() const { return right < left; }
};

// The part of the canvas whose colour the frame changes.
rectangle changed_rectangle(const std::vector<uint32_t> &canvas, const std::vector<uint32_t> &colours)
{
    rectangle changed;
    for (int y = 0; y < gif_height; ++y) {
        const uint32_t *was = canvas.data() + static_cast<size_t>(y) * gif_width;
        const uint32_t *now = colours.data() + static_cast<size_t>(y) * gif_width;
        int x = 0;
        while (x < gif_width && was[x] == now[x])
            ++x;
        if (x == gif_width)
            continue;
        int last = gif_width - 1;
        while (was[last] == now[last])
            --last;
        changed.left = std::min(changed.left, x);
        changed.right = std::max(changed.right, last);
        changed.top = std::min(changed.top, y);
        changed.bottom = y;
    }
    return changed;
}

} // namespace

bool gif_palette::operator==(const gif_palette &other) const
{
    return memcmp(colours, other.colours, sizeof colours) == 0;
}

gif_palette gif_palette_from_dac(const uint8_t (*dac)[3])
{
    gif_palette palette;
    for (int i = 0; i < 256; ++i)
        palette.colours[i] = {widen_dac_component(dac[i][0]), widen_dac_component(dac[i][1]),
                              widen_dac_component(dac[i][2])};
    return palette;
}

int write_gif_bytes(GifFileType *gif, const GifByteType *bytes, int count)
{
    gif_file &file = *static_cast<gif_file *>(gif->UserData);
    if (fwrite(bytes, 1, static_cast<size_t>(count), file.file_) == static_cast<size_t>(count))
        return count;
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
    canvas_.assign(static_cast<size_t>(gif_width) * gif_height, 0);
    colours_.resize(canvas_.size());
    line_.resize(gif_width);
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

bool gif_file::add_frame(const uint8_t *indexes, const gif_palette &palette, int delay, std::string &error)
{
    if (file_ == nullptr) {
        error = "can't write " + path_ + ": not open";
        return false;
    }
    const bool first = gif_ == nullptr;
    if (first && !start(palette, error))
        return false;
    for (size_t i = 0; i < colours_.size(); ++i)
        colours_[i] = packed(palette.colours[indexes[i]]);
    rectangle area = changed_rectangle(canvas_, colours_);
    if (first)
        area = {0, 0, gif_width - 1, gif_height - 1}; // a decoder's canvas starts out empty
    else if (area.empty())
        area = {0, 0, 0, 0}; // a frame holds at least one pixel
    return put_image(area.left, area.top, area.right - area.left + 1, area.bottom - area.top + 1, indexes, palette,
                     delay, error);
}

bool gif_file::put_image(int left, int top, int width, int height, const uint8_t *indexes,
                         const gif_palette &palette, int delay, std::string &error)
{
    GraphicsControlBlock control{};
    control.DisposalMode = DISPOSE_DO_NOT;
    control.DelayTime = std::clamp(delay, 0, 65535);
    // No transparent index: it would break the long runs of black that LZW
    // packs well, and the files come out larger.
    control.TransparentColor = NO_TRANSPARENT_COLOR;
    GifByteType extension[4];
    const size_t extension_length = EGifGCBToExtension(&control, extension);
    const colour_map local = palette == global_ ? nullptr : make_colour_map(palette);
    if ((palette != global_ && local == nullptr) ||
        EGifPutExtension(gif_, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(extension_length), extension) == GIF_ERROR ||
        EGifPutImageDesc(gif_, left, top, width, height, false, local.get()) == GIF_ERROR) {
        error = failure(GifErrorString(gif_->Error));
        return false;
    }
    for (int y = top; y < top + height; ++y) {
        const size_t row = static_cast<size_t>(y) * gif_width;
        for (int x = 0; x < width; ++x) {
            const size_t at = row + left + x;
            line_[x] = indexes[at];
            canvas_[at] = colours_[at];
        }
        if (EGifPutLine(gif_, line_.data(), width) == GIF_ERROR) {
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
