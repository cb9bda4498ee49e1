// The picture a VGA monitor shows for a display snapshot.
#pragma once

#include <stdint.h>

#include <vector>

#include "frontends/common/rgb_image.h"
#include "platform/emulated/machine.h"
#include "platform/pc.h"

constexpr int vga_scan_lines = 400;
constexpr int graphics_image_width = pc::screen_width;
constexpr int text_image_width = 720;

// A 6-bit DAC component as 8 bits, the top bits repeated into the bottom.
inline uint8_t widen_dac_component(uint8_t value)
{
    return static_cast<uint8_t>((value << 2) | (value >> 4));
}

// Which frame-buffer row a scan line shows in mode 13h, or -1 for none.
int frame_buffer_row_of_scan_line(uint8_t maximum_scan_line, int scan_line);

// The same for the snapshot's mode: -1, black, for every line of text mode,
// since text is not drawn.
int displayed_row(const display_snapshot &display, int scan_line);

// Whether a scan line may show something other than it did at the snapshot
// before: it shows a row that was stored to, or the mode, DAC or CRTC changed.
bool scan_line_changed(const display_snapshot &display, int scan_line);

// Mode 13h: 320 x 400, scan line s showing frame-buffer row
// s / (CRTC 09h bits 4-0, plus 1), black past row 199. Text mode: 720 x 400
// black.
void render_display(const display_snapshot &display, rgb_image &image);

// The same picture as palette indexes (320 x 400), for formats with a
// colour map; rows past 199 use index 0. Mode 13h only.
void render_display_indexes(const display_snapshot &display, std::vector<uint8_t> &indexes);

// Scan lines [first, end) of a picture.
struct scan_line_span {
    int first = 0;
    int end = 0;
};

// The same picture drawn into an image that holds the snapshot before this
// one: only the scan lines that may have changed are drawn again, or all of
// them when the image is of another size. Returns the lines it drew, from
// the first to the last.
scan_line_span update_display_image(const display_snapshot &display, rgb_image &image);
