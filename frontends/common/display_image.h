// The picture a VGA monitor shows for a display snapshot.
#pragma once

#include <stdint.h>

#include <vector>

#include "platform/emulated/machine.h"

constexpr int vga_scan_lines = 400;
constexpr int graphics_image_width = 320;
constexpr int text_image_width = 720;

struct rgb_image {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels; // red, green, blue, row by row
};

// A 6-bit DAC component as 8 bits, the top bits repeated into the bottom.
inline uint8_t widen_dac_component(uint8_t value)
{
    return static_cast<uint8_t>((value << 2) | (value >> 4));
}

// Mode 13h: 320 x 400, scan line s showing frame-buffer row
// s / (CRTC 09h bits 4-0, plus 1), black past row 199. Text mode: 720 x 400
// black, since text is not drawn.
void render_display(const display_snapshot &display, rgb_image &image);

// The same picture as palette indexes (320 x 400), for formats with a
// colour map; rows past 199 use index 0. Mode 13h only.
void render_display_indexes(const display_snapshot &display, std::vector<uint8_t> &indexes);

// Which frame-buffer row a scan line shows, or -1 for none.
int frame_buffer_row_of_scan_line(uint8_t maximum_scan_line, int scan_line);
