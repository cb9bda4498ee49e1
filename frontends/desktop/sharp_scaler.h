// The picture enlarged by whole multiples, nearest neighbour, then scaled
// smoothly to the shown size, all on the CPU: for displays with no graphics
// hardware to do it. It redraws only the shown rows whose source lines
// changed, and computes each distinct line once, so a frame of the scroller
// costs a few hundred kilobytes of copying.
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
    // Forgets what the target holds: the next draw redraws every row.
    void invalidate() { picture_.width = 0; }

    // Draws the picture at `shown` size into pixels (pitch in bytes) and
    // lists the rows it wrote.
    void draw(const rgb_image &picture, pixel_size shown, const pixel_packing &packing, uint8_t *pixels,
              int pitch, std::vector<row_span> &changed);

private:
    void prepare(const rgb_image &picture, pixel_size shown, const pixel_packing &packing);
    const uint32_t *scaled_line(int line);

    rgb_image picture_; // as last drawn; width 0 when the target must be redrawn
    pixel_size shown_;
    pixel_packing packing_;
    std::vector<axis_tap> column_taps_;
    std::vector<axis_tap> row_taps_;
    std::vector<bool> line_changed_;
    std::vector<int> line_run_;           // first line of the run of identical lines it is in
    std::vector<int> scaled_line_index_;  // per run start: its row in scaled_lines_, or -1
    std::vector<uint32_t> scaled_lines_;  // distinct source lines, scaled across
    std::vector<uint32_t> blended_;       // one shown row between two lines
};
