// The picture part of font.dat: 800 x 20 palette indexes, top row first.
// Glyph k is the 16 x 16 block at columns 16k to 16k + 15, rows 0 to 15, in
// the order of character_set; the rest of the bitmap is never shown.
#pragma once

#include <stdint.h>
#include <string.h>

#include <array>

#include "scroller/message.h"
#include "shell/font_loader.h"

constexpr int font_bitmap_width = font_row_stride;
constexpr int font_bitmap_height = font_bitmap_rows;

using font_bitmap = std::array<uint8_t, font_bitmap_width * font_bitmap_height>;

inline int glyph_count()
{
    return static_cast<int>(strlen(character_set));
}

inline int glyph_pixel_offset(int glyph, int column, int row)
{
    return glyph * glyph_size + column + font_bitmap_width * row;
}
