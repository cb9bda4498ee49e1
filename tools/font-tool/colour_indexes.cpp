/*
 * Turns the colours of an edited font picture back into palette indexes, using a table built once
 * from scroller_colours() and searched both by index and by colour. A pixel with a colour map goes
 * through from_mapped(), which falls back on from_colour() when its number no longer fits.
 */
#include "tools/font-tool/colour_indexes.h"

#include <stdio.h>

#include "tools/font-tool/font_bitmap.h"

namespace {

bool in_a_glyph(int offset)
{
    return offset % font_bitmap_width < glyph_count() * glyph_size && offset / font_bitmap_width < glyph_size;
}

std::string describe_colour(uint32_t colour)
{
    char text[8];
    snprintf(text, sizeof text, "#%06X", colour);
    return text;
}

} // namespace

colour_indexes::colour_indexes()
{
    const auto colours = scroller_colours();
    // Counts down so that a lower entry overwrites a higher one of the same colour: if 3 and 9
    // matched, 9 would go in first and 3 would stay.
    for (int entry = colour_map_entries - 1; entry >= 0; --entry) {
        colours_[entry] = pack_colour(colours[entry * 3], colours[entry * 3 + 1], colours[entry * 3 + 2]);
        index_of_[colours_[entry]] = entry;
    }
}

std::string colour_indexes::describe_place(int offset)
{
    // Works only for an offset inside a glyph, since x / glyph_size picks from character_set;
    // from_colour() has checked that before it calls.
    const int x = offset % font_bitmap_width, y = offset / font_bitmap_width;
    return "the pixel at " + std::to_string(x) + ", " + std::to_string(y) + " (glyph '" +
           character_set[x / glyph_size] + "', column " + std::to_string(x % glyph_size) + ", row " +
           std::to_string(y) + ")";
}

bool colour_indexes::from_colour(uint32_t colour, int offset, uint8_t &index, std::string &error) const
{
    if (!in_a_glyph(offset)) {
        index = 0;
        return true;
    }
    const auto found = index_of_.find(colour);
    if (found == index_of_.end()) {
        error = describe_place(offset) + " is " + describe_colour(colour) + ", not one of the program's colours";
        return false;
    }
    index = static_cast<uint8_t>(found->second);
    return true;
}

bool colour_indexes::from_mapped(uint8_t value, uint32_t shown, int offset, uint8_t &index, std::string &error) const
{
    // Tried first so that entries sharing a colour keep their own numbers; a search by colour
    // would fold them into the lowest.
    if (colours_[value] == shown) {
        index = value;
        return true;
    }
    return from_colour(shown, offset, index, error);
}
