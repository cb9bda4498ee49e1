/*
 * Turns a stream of display snapshots into GIF frames, holding one frame back because its delay is
 * known only once the next kept frame, or the end, arrives. Each snapshot first adds its changes
 * to unseen_; one that is due is then compared with the waiting frame, which is either extended or
 * written and replaced. The waiting frame lives in pending_rows_ and the pending fields, and
 * unseen_ tells which of its rows may be stale. Calls run open, then add for each snapshot, then
 * finish.
 */
#include "frontends/record/gif_recording.h"

#include <string.h>

#include <algorithm>

#include "frontends/common/display_image.h"
#include "frontends/common/pixel_format.h"
#include "frontends/common/vga_timing.h"

namespace {

constexpr uint64_t retraces_between_kept_frames = 2;

// Each colour as one number, so that two pixels compare by what they show.
void pack_colours(const gif_palette &palette, uint32_t (&packed)[256])
{
    // Packing happens once per palette, so the pixel loop compares two table entries instead of
    // three channels.
    for (int i = 0; i < 256; ++i) {
        const GifColorType &colour = palette.colours[i];
        packed[i] = packed_colour({colour.Red, colour.Green, colour.Blue}, pixel_format{});
    }
}

// Where one line shows other colours than another: columns [first, last],
// none when last < first.
struct line_difference {
    // These starting values let std::min and plain assignment work from the first differing pixel
    // on, and read as an empty range if there is none.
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
    // Equal bytes prove equal colours only under one palette. With two palettes the pixel loop
    // must run even over identical indexes.
    if (same_colours && memcmp(was, now, gif_width) == 0)
        return difference;
    for (int x = 0; x < gif_width; ++x) {
        // Kept apart from the colours: if indexes 3 and 7 are both red, swapping them sets this
        // flag but leaves the column range empty.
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

gif_recording::frame_difference gif_recording::difference_from_pending(const display_snapshot &display,
                                                                        const gif_palette &palette) const
{
    uint32_t was_colours[256], now_colours[256];
    pack_colours(pending_palette_, was_colours);
    pack_colours(palette, now_colours);
    const bool same_colours = palette == pending_palette_;
    frame_difference result;
    int left = gif_width, right = -1, top = -1, bottom = -1;
    // Compare each stretch of lines over which both pictures show one row
    // once.
    const scan_line_runs now_runs(display), was_runs(pending_mode_, pending_maximum_scan_line_);
    int now_run = 0, was_run = 0;
    for (int line = 0; line < gif_height;) {
        const scan_line_run &now = now_runs[now_run], &was = was_runs[was_run];
        const int now_end = now.first + now.count, was_end = was.first + was.count;
        const int first = line;
        line = std::min(now_end, was_end);
        now_run += line == now_end;
        was_run += line == was_end;
        // With the mode, DAC and CRTC as they were, only lines showing a row
        // stored to may differ.
        if (!unseen_.whole_picture() && (now.row < 0 || !unseen_.rows[now.row]))
            continue;
        // A run without a row compares as a line of index 0, so its colour still follows the
        // palette.
        const uint8_t *was_line = was.row < 0 ? black_line_ : pending_rows_[was.row];
        const uint8_t *now_line = now.row < 0 ? black_line_ : display.frame_buffer + now.row * pc::screen_width;
        const line_difference difference = compare_lines(was_line, was_colours, now_line, now_colours, same_colours);
        result.indexes_differ = result.indexes_differ || difference.indexes_differ;
        if (difference.first <= difference.last) {
            left = std::min(left, difference.first);
            right = std::max(right, difference.last);
            top = top < 0 ? first : top;
            bottom = line - 1;
        }
    }
    // Bounds are inclusive here: columns 10 to 19 give a width of 10. With no colour difference
    // the area stays empty.
    if (right >= 0)
        result.changed = {left, top, right - left + 1, bottom - top + 1};
    return result;
}

// Brings pending_rows_ level with the frame buffer, then clears unseen_. Skipping unmarked rows is
// right only because unseen_ has gathered every change since the last call.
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

bool gif_recording::write_pending(uint64_t end_retrace, std::string &error)
{
    // Both times are rounded from origin_ and then subtracted, so rounding errors don't build up
    // over a long recording.
    const int64_t start = vga_frame_start_centiseconds(static_cast<int64_t>(pending_from_ - origin_));
    const int64_t end = vga_frame_start_centiseconds(static_cast<int64_t>(end_retrace - origin_));
    gif_frame frame;
    for (const scan_line_run &run : scan_line_runs(pending_mode_, pending_maximum_scan_line_))
        for (int line = run.first; line < run.first + run.count; ++line)
            frame.lines[line] = run.row < 0 ? black_line_ : pending_rows_[run.row];
    frame.changed = pending_changed_;
    frame.palette = &pending_palette_;
    // A last frame standing for a single retrace would last about 1 centisecond and is raised to
    // the minimum. The upper bound is the largest delay GIF's 16-bit field holds.
    frame.delay = static_cast<int>(std::clamp<int64_t>(end - start, gif_shortest_delay, 65535));
    return file_.add_frame(frame, error);
}

bool gif_recording::add(uint64_t retrace, const display_snapshot &display, std::string &error)
{
    // Must come before any return: a skipped snapshot's changes are still missing from the waiting
    // frame.
    unseen_.add(display.changes);
    // With a frame waiting from retrace 10, retrace 11 only extends it and 12 is the first to be
    // compared.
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
        // A palette change alone makes a new frame, even if no visible colour differs.
        if (!difference.indexes_differ && palette == pending_palette_) {
            // The same picture: rows no scan line shows may still differ.
            take(display, palette, false);
            pending_until_ = retrace + 1;
            return true;
        }
        // The old frame goes out before take overwrites its rows and before pending_changed_,
        // which still describes it, is replaced. Its time runs up to this retrace, so gaps in the
        // selected frames count towards it.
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
    // Cleared only after the write succeeds, so has_frames stays true if it fails.
    pending_ = false;
    return file_.finish(error);
}
