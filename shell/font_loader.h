// "font.dat": 49 glyphs of 16 x 16 pixels after a 786-byte header that is
// never looked at. Glyph k, column c, row r is the byte at
// font_bitmap_offset + 16k + c + font_row_stride * r.
#pragma once

#include <stdint.h>

constexpr uint16_t font_bitmap_offset = 786;
constexpr uint16_t font_row_stride = 800;
constexpr uint16_t font_bitmap_rows = 20;
constexpr uint16_t font_file_size = font_bitmap_offset + font_row_stride * font_bitmap_rows;
constexpr uint16_t glyph_size = 16;
constexpr uint8_t font_buffer_fill = 0x20; // what a byte holds before the load
constexpr uint8_t font_failure_return_code = 1;

extern uint8_t font_buffer[font_file_size];

// Reads "font.dat" from the current directory into font_buffer. A short file
// is no failure: the bytes it doesn't supply keep their fill. Returns only on
// success; otherwise restores text mode, writes the failure text and ends
// the process with return code 1.
void load_font();
