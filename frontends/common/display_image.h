// The picture a VGA monitor shows for a display snapshot.
#pragma once

#include <stdint.h>

#include <vector>

#include "frontends/common/line_span.h"
#include "frontends/common/rgb_image.h"
#include "frontends/common/scan_line_rows.h"
#include "platform/emulated/dac_colours.h"
#include "platform/emulated/machine.h"
#include "platform/pc.h"

constexpr int graphics_image_width = pc::screen_width;
constexpr int text_image_width = 720;

// Mode 13h: 320 x 400, each scan line the frame-buffer row it shows
// (scan_line_rows.h) in the DAC's colours. Text mode: 720 x 400 black.
void render_display(const display_snapshot &display, rgb_image &image);

// The same picture as palette indexes (320 x 400), for formats with a
// colour map; lines that show no row use index 0. Mode 13h only.
void render_display_indexes(const display_snapshot &display, std::vector<uint8_t> &indexes);

// The same picture drawn into an image that holds the snapshot before this
// one: only the scan lines that may have changed are drawn again, or all of
// them when the image is of another size. Returns the lines it drew, from
// the first to the last.
line_span update_display_image(const display_snapshot &display, rgb_image &image);
