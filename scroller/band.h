// The scroll band: frame-buffer rows 4 to 19, all 320 columns. New glyph
// columns enter at columns 316 to 319 and move 4 pixels left per frame.
#pragma once

#include <stdint.h>

#include "platform/pc.h"

constexpr uint16_t band_first_row = 4;
constexpr uint16_t band_rows = 16;
constexpr uint16_t band_step = 4; // pixels per frame, the width of a glyph column
constexpr uint16_t band_entry_column = pc::screen_width - band_step;
