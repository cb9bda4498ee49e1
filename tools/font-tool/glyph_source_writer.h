// Writes the glyphs of a font bitmap as a glyph source.
#pragma once

#include <string>

#include "tools/font-tool/font_bitmap.h"

// The standard legend, plus a line for each index outside it that the glyphs
// use, named by the printable ASCII characters the standard legend leaves
// (61). Fails when the glyphs use more indexes than that outside it.
bool write_glyph_source(const font_bitmap &bitmap, std::string &text, std::string &error);
