// From the colours of a picture of the font back to the program's palette
// indexes, whatever format a paint program saved it in.
#pragma once

#include <stdint.h>

#include <array>
#include <map>
#include <string>

#include "tools/font-tool/font_colour_map.h"

// 0xRRGGBB.
inline uint32_t pack_colour(uint8_t red, uint8_t green, uint8_t blue)
{
    return static_cast<uint32_t>(red) << 16 | static_cast<uint32_t>(green) << 8 | blue;
}

class colour_indexes {
public:
    colour_indexes();

    // The pixel at `offset` of the bitmap shows `colour`: it takes the
    // lowest index the program shows in that colour. A colour the program
    // doesn't have is an error naming the pixel. Outside the glyphs, which
    // are all that is ever shown, any colour gives 0.
    bool from_colour(uint32_t colour, int offset, uint8_t &index, std::string &error) const;

    // The pixel holds `value`, which the file's colour map shows as `shown`.
    // It keeps its number when the program shows that index in that colour
    // (a file this tool wrote, or one a paint program saved unchanged), and
    // otherwise takes the index of the colour it shows, as the palette may
    // have been reordered.
    bool from_mapped(uint8_t value, uint32_t shown, int offset, uint8_t &index, std::string &error) const;

    // "the pixel at 19, 2 (glyph 'b', column 3, row 2)".
    static std::string describe_place(int offset);

private:
    std::array<uint32_t, colour_map_entries> colours_;
    std::map<uint32_t, int> index_of_; // where entries share a colour, the lowest
};
