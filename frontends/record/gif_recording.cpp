#include "frontends/record/gif_recording.h"

#include <string.h>

#include <algorithm>

#include "frontends/common/display_image.h"
#include "frontends/common/vga_timing.h"

namespace {

constexpr uint64_t retraces_between_kept_frames = 2;

// Each colour as one number, so that two pixels compare by what they show.
void pack_colours(const gif_palette &palette, uint32_t (&packed)[256])
{
    for (int i = 0; i < 256; ++i) {
        const GifColorType &colour = palette.colours[i];
        packed[i] = uint32_t{colour.Red} << 16 | uint32_t{colour.Green} << 8 | colour.Blue;
    }
}

// Where one line shows other colours than another: columns [first, last],
// none when last < first.
struct line_difference {
    int first = gif_width;
    int last = -1;
    bool indexes_differ = false;
};

// same_colours: both palettes are the same, so equal indexes show equal
// colours.
line_difference compare_lines(const uint8_t *was, const uint32_t (&was_colours)[256], const uint8_t *now,
                              const uint32_t (&now_colours)[256], bool same_colours)
{
    line_difference difference;
    if (same_colours && memcmp(was, now, gif_width) == 0)
        return difference;
    for (int x = 0; x < gif_width; ++x) {
        difference.indexes_differ = difference.indexes_differ || was[x] != now[x];
        if (was_colours[was[x]] != now_colours[now[x]]) {
            difference.first = std::min(difference.first, x);
            difference.last = x;
        }
    }
    return difference;
}

} // namespace

bool gif_recording::open(const std::string &path, std::string &error)
{
    path_ = path;
    return file_.open(path, error);
}

int gif_recording::pending_row(int scan_line) const
{
    return pending_mode_ == pc::graphics_mode ? frame_buffer_row_of_scan_line(pending_maximum_scan_line_, scan_line)
                                              : -1;
}

gif_recording::frame_difference gif_recording::difference_from_pending(const display_snapshot &display,
                                                                        const gif_palette &palette) const
{
    uint32_t was_colours[256], now_colours[256];
    pack_colours(pending_palette_, was_colours);
    pack_colours(palette, now_colours);
    const bool same_colours = palette == pending_palette_;
    frame_difference result;
    int left = gif_width, right = -1, top = -1, bottom = -1;
    // Runs of scan lines show the same row: compare each pair of rows once.
    const uint8_t *last_was = nullptr, *last_now = nullptr;
    line_difference last;
    for (int line = 0; line < gif_height; ++line) {
        const int now_row = displayed_row(display, line);
        // With the mode, DAC and CRTC as they were, only lines showing a row
        // stored to may differ.
        if (!unseen_.whole_picture() && (now_row < 0 || !unseen_.rows[now_row]))
            continue;
        const int was_row = pending_row(line);
        const uint8_t *was = was_row < 0 ? black_line_ : pending_rows_[was_row];
        const uint8_t *now = now_row < 0 ? black_line_ : display.frame_buffer + now_row * pc::screen_width;
        if (was != last_was || now != last_now) {
            last = compare_lines(was, was_colours, now, now_colours, same_colours);
            last_was = was;
            last_now = now;
        }
        result.indexes_differ = result.indexes_differ || last.indexes_differ;
        if (last.first <= last.last) {
            left = std::min(left, last.first);
            right = std::max(right, last.last);
            top = top < 0 ? line : top;
            bottom = line;
        }
    }
    if (right >= 0)
        result.changed = {left, top, right - left + 1, bottom - top + 1};
    return result;
}

void gif_recording::take(const display_snapshot &display, const gif_palette &palette, bool every_row)
{
    every_row = every_row || unseen_.whole_picture();
    for (int row = 0; row < pc::screen_height; ++row)
        if (every_row || unseen_.rows[row])
            memcpy(pending_rows_[row], display.frame_buffer + row * pc::screen_width, pc::screen_width);
    pending_mode_ = display.video_mode;
    pending_maximum_scan_line_ = display.maximum_scan_line;
    pending_palette_ = palette;
    unseen_ = {};
}

bool gif_recording::write_pending(uint64_t shown_until, std::string &error)
{
    const int64_t start = vga_frame_start_centiseconds(static_cast<int64_t>(pending_from_ - origin_));
    const int64_t end = vga_frame_start_centiseconds(static_cast<int64_t>(shown_until - origin_));
    gif_frame frame;
    for (int line = 0; line < gif_height; ++line) {
        const int row = pending_row(line);
        frame.lines[line] = row < 0 ? black_line_ : pending_rows_[row];
    }
    frame.changed = pending_changed_;
    frame.palette = &pending_palette_;
    frame.delay = static_cast<int>(std::clamp<int64_t>(end - start, gif_shortest_delay, 65535));
    if (!file_.add_frame(frame, error))
        return false;
    ++frames_written_;
    return true;
}

bool gif_recording::add(uint64_t retrace, const display_snapshot &display, std::string &error)
{
    unseen_.add(display.changes);
    if (pending_ && retrace < pending_from_ + retraces_between_kept_frames) {
        pending_until_ = retrace + 1;
        return true;
    }
    const gif_palette palette = gif_palette_from_dac(display.dac);
    if (!pending_) {
        take(display, palette, true);
        pending_changed_ = {0, 0, gif_width, gif_height};
        pending_ = true;
        origin_ = retrace;
    } else {
        const frame_difference difference = difference_from_pending(display, palette);
        if (!difference.indexes_differ && palette == pending_palette_) {
            // The same picture: rows no scan line shows may still differ.
            take(display, palette, false);
            pending_until_ = retrace + 1;
            return true;
        }
        if (!write_pending(retrace, error))
            return false;
        take(display, palette, false);
        pending_changed_ = difference.changed;
    }
    pending_from_ = retrace;
    pending_until_ = retrace + 1;
    return true;
}

bool gif_recording::finish(std::string &error)
{
    if (!pending_) {
        error = "no frame for " + path_;
        file_.abandon();
        return false;
    }
    if (!write_pending(pending_until_, error))
        return false;
    pending_ = false;
    return file_.finish(error);
}
