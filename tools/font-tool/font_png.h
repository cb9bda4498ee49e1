// The font as a PNG, the way pixel art is painted and shared: 800 x 20, the
// bitmap of font.dat (font_bitmap.h) as a picture.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

#include "tools/font-tool/font_bitmap.h"

// Whether the bytes start with the PNG signature.
bool is_png(const std::vector<uint8_t> &bytes);

// An 8-bit indexed PNG whose palette is the program's 256 colours, so that
// every index stands for itself. Fails only when libpng does.
bool encode_png_font(const font_bitmap &bitmap, std::vector<uint8_t> &png, std::string &error);

// Takes the bitmap from an 800 x 20 PNG: indexed, its palette mapped to the
// program's colours as a Targa's colour map is (colour_indexes.h), or grey,
// RGB or RGBA whose colours are the program's (alpha is not looked at). The
// size in its header is checked before any pixel is decoded, every chunk's
// length against the bytes the file has before libpng sets anything aside
// for it, and libpng's limits keep chunks that inflate past
// `largest_png_chunk` from taking time or memory.
bool decode_png_font(const std::vector<uint8_t> &png, font_bitmap &bitmap, std::string &error);

// Ancillary chunks are kept to this once inflated: colour profiles and text
// run to a few kilobytes in the files paint programs write.
constexpr size_t largest_png_chunk = size_t{1} << 20;
// A PNG font is a few kilobytes of pixels; this leaves room for a large
// colour profile and other chunks besides.
constexpr size_t largest_png_font = size_t{4} << 20;
