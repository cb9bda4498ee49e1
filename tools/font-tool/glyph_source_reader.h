// Reads the text form of the font: a legend, then the 49 glyphs in the order
// of character_set, each a "glyph 'C'" line and 16 rows of 16 characters.
#pragma once

#include <stddef.h>

#include <string>

#include "tools/font-tool/font_bitmap.h"

// The committed source is some 14 KB; this leaves room for any comments.
constexpr size_t largest_glyph_source = size_t{1} << 20;

struct source_error {
    int line = 0;   // from 1
    int column = 0; // from 1
    std::string message;
};

// Fills every glyph of bitmap from text, and the unused parts with 0.
// Returns false with the first problem found, bitmap then undefined.
bool read_glyph_source(const std::string &text, font_bitmap &bitmap, source_error &error);
