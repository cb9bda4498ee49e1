// font.dat as a file: an uncompressed 8-bit colour-mapped Targa image of the
// font bitmap's size, top row first, whose colour map is the program's
// palette. Its header and colour map make up the header the program skips,
// so the pixels start where the program reads them.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

#include "tools/font-tool/font_bitmap.h"
#include "tools/font-tool/targa_format.h"

// The largest file decode_font_file may need: a Targa with the longest image
// ID and colour map the format has room for, 32-bit pixels run-length
// encoded at their worst (a packet byte each), and the extension area and
// footer a Targa 2.0 file ends with.
constexpr size_t largest_font_file = targa_header_size + 255 + 65535 * 4 +
                                     size_t{font_bitmap_width} * font_bitmap_height * 5 + 495 + 26;

std::vector<uint8_t> encode_font_file(const font_bitmap &bitmap);

// Takes the bitmap from a Targa of the bitmap's size as a paint program may
// save it (8-bit colour-mapped or 24- or 32-bit colour, plain or run-length
// encoded, either row order), or else from any file of exactly
// font_file_size bytes, read as the program reads it (one whose Targa header
// names pixels that don't decode included). A glyph pixel's colour must be
// one of the program's 256; the parts of the bitmap outside the glyphs are
// dropped.
bool decode_font_file(const std::vector<uint8_t> &bytes, font_bitmap &bitmap, std::string &error);
