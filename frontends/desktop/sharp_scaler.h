// The VGA's picture enlarged by whole multiples, nearest neighbour, then
// scaled smoothly to the shown size, on the CPU: for displays with no
// graphics hardware to do it. It reads the frame buffer through the DAC and
// writes 32-bit pixels straight into the target, and only the shown rows
// whose scan lines may have changed since the snapshot it drew before: for
// the scroller, the band's rows.
#pragma once

#include <stdint.h>

#include <vector>

#include "frontends/common/display_image.h"
#include "frontends/desktop/picture_layout.h"
#include "platform/emulated/dac_colours.h"

// One shown pixel along an axis: a blend of two source pixels, weight/256
// of the second.
struct axis_tap {
    int first = 0;
    int second = 0;
    uint32_t weight = 0;
};

// The taps of nearest-neighbour enlargement by the sharp prescale factor
// followed by bilinear scaling with pixel centres aligned, edges clamped.
std::vector<axis_tap> sharp_axis_taps(int source, int shown);

// Rows [first, first + count) of the shown picture.
struct row_span {
    int first;
    int count;
};

// Shown rows [first, first + count) that all show the same pixels: the
// frame-buffer row top (-1: black) blended with bottom, weight/256 of it.
// Where a row spans many scan lines most shown rows repeat the one above.
struct row_run {
    int first = 0;
    int count = 0;
    int top = -1;
    int bottom = -1;
    uint32_t weight = 0;

    bool operator==(const row_run &) const = default;
};

class sharp_scaler {
public:
    // Forgets what the target holds: the next draw draws every row.
    void invalidate() { drawn_ = false; }

    // The runs of shown rows, top to bottom, that may show something other
    // than the target holds from the snapshot drawn before: every row after
    // invalidate(), or for a new size or packing. Each run is then drawn
    // once by draw_run, before the next snapshot.
    const std::vector<row_run> &changed_runs(const display_snapshot &display, pixel_size shown,
                                             const pixel_packing &packing);
    // A run's row, shown.width pixels, into out, with stores that go
    // around the cache: out is for another process to read.
    void draw_run(const display_snapshot &display, const row_run &run, uint32_t *out);
    // The rows drawn so far are in memory for that process to read.
    void finish_runs();

    // Draws the snapshot at `shown` size into pixels (pitch in bytes), each
    // changed run's row once and stored down its run, and lists the rows it
    // wrote. The target holds what the last draw left there, unless
    // invalidated.
    void draw(const display_snapshot &display, pixel_size shown, const pixel_packing &packing, uint8_t *pixels,
              int pitch, std::vector<row_span> &changed);

private:
    // Frame-buffer rows top and bottom (-1: black) blended, weight/256 of
    // bottom, through the DAC, then scaled across into out.
    void scale_row(const display_snapshot &display, int top, int bottom, uint32_t weight, uint32_t *out);
    void source_colours(const display_snapshot &display, int row, uint32_t *colours) const;

    bool drawn_ = false;
    pixel_size shown_;
    pixel_packing packing_;
    std::vector<axis_tap> column_taps_; // from the frame buffer's columns
    // At a whole multiple of 320 wide (or 0), each pixel of a row is only
    // repeated: no tap blends.
    int whole_multiple_ = 0;
    std::vector<axis_tap> row_taps_;    // from the picture's scan lines
    uint32_t colours_[dac_entries] = {}; // the DAC's, packed
    std::vector<row_run> runs_;
    std::vector<uint32_t> row_;         // one run's row, before it is stored down the run
};
