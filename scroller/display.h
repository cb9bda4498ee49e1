// The scroller's look: mode 13h, rows stretched to 17 scan lines, and the
// first 48 DAC entries from palette_table.
#pragma once

#include <stdint.h>

constexpr uint16_t palette_entries = 48;
constexpr uint8_t scan_lines_per_row_less_one = 0x10;

// Red, green and blue of entries 0 to 47, 6 bits each.
extern const uint8_t palette_table[palette_entries * 3];

// Mode 13h, its frame buffer cleared, rows stretched and the palette loaded.
void set_up_display();
// Shows each frame-buffer row on 17 scan lines, keeping the rest of Maximum
// Scan Line as it stands.
void stretch_rows();
