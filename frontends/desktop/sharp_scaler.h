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

// Where an 8-bit colour channel goes in a 32-bit pixel of the target.
struct pixel_packing {
    int red_shift = 16;
    int green_shift = 8;
    int blue_shift = 0;
    uint32_t opaque = 0; // alpha bits, all set, if the format has them

    bool operator==(const pixel_packing &) const = default;
};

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

class sharp_scaler {
public:
    // Forgets what the target holds: the next draw draws every row.
    void invalidate() { drawn_ = false; }

    // Draws the snapshot at `shown` size into pixels (pitch in bytes) and
    // lists the rows it wrote. The target holds what the last draw left
    // there, unless invalidated; a new size or packing draws every row.
    void draw(const display_snapshot &display, pixel_size shown, const pixel_packing &packing, uint8_t *pixels,
              int pitch, std::vector<row_span> &changed);

private:
    // Frame-buffer row `row` (-1: black) scaled across, once a draw.
    const uint32_t *scaled_row(const display_snapshot &display, int row);

    bool drawn_ = false;
    pixel_size shown_;
    pixel_packing packing_;
    std::vector<axis_tap> column_taps_; // from the frame buffer's columns
    std::vector<axis_tap> row_taps_;    // from the picture's scan lines
    uint32_t colours_[256] = {};        // the DAC's, packed
    // For each row, and black after them: where this draw scaled it in
    // scaled_rows_, or -1. Room is kept for all, so pointers stay valid.
    int scaled_index_[pc::screen_height + 1] = {};
    std::vector<uint32_t> scaled_rows_;
    std::vector<uint32_t> blended_; // one shown row between two rows
};
