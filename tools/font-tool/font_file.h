// font.dat as a file: an uncompressed 8-bit colour-mapped Targa image of the
// font bitmap's size, top row first, whose colour map is the program's
// palette. Its header and colour map make up the header the program skips,
// so the pixels start where the program reads them.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

#include "tools/font-tool/font_bitmap.h"

std::vector<uint8_t> encode_font_file(const font_bitmap &bitmap);

// Takes the bitmap from a Targa of that size as a paint program may save it
// (8-bit colour-mapped or 24- or 32-bit colour, plain or run-length
// encoded, either row order), or else from any file of exactly
// font_file_size bytes, read as the program reads it. A glyph pixel's colour must be one of the
// program's 256; the parts of the bitmap outside the glyphs are dropped.
bool decode_font_file(const std::vector<uint8_t> &bytes, font_bitmap &bitmap, std::string &error);
