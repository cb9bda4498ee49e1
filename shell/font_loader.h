// "font.dat": a header that is never looked at, then a bitmap of
// font_bitmap_rows rows of font_row_stride bytes, one palette index a pixel.
// The glyphs stand side by side in it, glyph_size pixels square, in the order
// of character_set: glyph k, column c, row r is the byte at
// font_bitmap_offset + glyph_size * k + c + font_row_stride * r.
#pragma once

#include <stdint.h>

constexpr uint16_t font_bitmap_offset = 786;
constexpr uint16_t font_row_stride = 800;
constexpr uint16_t font_bitmap_rows = 20;
constexpr uint16_t font_file_size = font_bitmap_offset + font_row_stride * font_bitmap_rows;
constexpr uint16_t glyph_size = 16;
// What a byte holds before the load: the program's defined value, so bytes a
// short file doesn't supply show as palette entry 20h.
constexpr uint8_t font_buffer_fill = 0x20;
constexpr uint8_t font_failure_return_code = 1;
// The name the program opens, in its current directory.
constexpr char font_file_name[] = "font.dat";

extern uint8_t font_buffer[font_file_size];

// Reads "font.dat" from the current directory into font_buffer. A short file
// is no failure: the bytes it doesn't supply keep their fill. Returns only on
// success; otherwise restores text mode, writes the failure text and ends
// the process with return code 1.
void load_font();
