// Writes the glyphs of a font bitmap as a glyph source.
#pragma once

#include <string>

#include "tools/font-tool/font_bitmap.h"

// The standard legend, plus a line for each index outside it that the glyphs
// use. Fails when more indexes are used than there are characters to name
// them (printable ASCII other than space: 94).
bool write_glyph_source(const font_bitmap &bitmap, std::string &text, std::string &error);
