/*
 * Turns display snapshots into timed frames for webp_file. Each add converts the retrace number to
 * a start time, draws into the encoder's own pixel buffer and submits it, so open must have
 * succeeded first. Finish needs the last retrace added to work out when the animation ends.
 */
#include "frontends/record/webp_recording.h"

#include <limits.h>

#include <algorithm>

#include "frontends/common/display_image.h"
#include "frontends/common/pixel_format.h"
#include "frontends/common/vga_timing.h"
#include "platform/pc.h"

namespace {

// The picture --png writes, as WebP pixels: DAC colours widened the same
// way; text mode, which is not drawn, black.
void render_pixels(const display_snapshot &display, std::vector<uint8_t> &indexes, uint32_t *pixels)
{
    const size_t count = static_cast<size_t>(webp_width) * webp_height;
    if (display.video_mode != pc::graphics_mode) {
        std::fill(pixels, pixels + count, webp_pixel_format.opaque);
        return;
    }
    // Widening the DAC once leaves a table lookup for each of the 320 x 400 = 128000 pixels.
    uint32_t colours[dac_entries];
    dac_pixel_table(display.dac, webp_pixel_format, colours);
    render_display_indexes(display, indexes);
    for (size_t i = 0; i < count; ++i)
        pixels[i] = colours[indexes[i]];
}

} // namespace

bool webp_recording::open(const std::string &path, std::string &error)
{
    path_ = path;
    return file_.open(path, error);
}

bool webp_recording::milliseconds_to(uint64_t retrace, int &milliseconds, std::string &error) const
{
    const int64_t value = vga_frame_start_milliseconds(static_cast<int64_t>(retrace - origin_));
    // libwebp takes timestamps as int, so a larger value must be refused before the cast.
    if (value > INT_MAX) {
        error = "can't write " + path_ + ": the frames span more time than a WebP holds";
        return false;
    }
    milliseconds = static_cast<int>(value);
    return true;
}

bool webp_recording::add(uint64_t retrace, const display_snapshot &display, std::string &error)
{
    // Times count from the first frame added: if that is retrace 500, it starts at 0 and retrace
    // 570 at about 999 ms.
    if (!file_.has_frames())
        origin_ = retrace;
    int start = 0;
    if (!milliseconds_to(retrace, start, error))
        return false;
    render_pixels(display, indexes_, file_.pixels());
    if (!file_.add_frame(start, error))
        return false;
    last_ = retrace;
    return true;
}

bool webp_recording::finish(std::string &error)
{
    int end = 0;
    // With no frames, end stays 0 and file_.finish reports the error and cleans up.
    if (file_.has_frames() && !milliseconds_to(last_ + 1, end, error)) {
        file_.abandon();
        return false;
    }
    return file_.finish(end, error);
}
