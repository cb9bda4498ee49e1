// Which palette index each character of a glyph source stands for.
#pragma once

#include <stdint.h>

#include <array>
#include <string>

// Only printable ASCII other than the space can stand for a pixel: rows
// are fixed-width, and a space would vanish in an editor's trailing blanks.
inline bool can_stand_for_a_pixel(unsigned char c)
{
    return c > ' ' && c <= '~';
}

struct glyph_legend {
    std::array<int, 128> index_of{}; // by character; -1 for none

    glyph_legend() { index_of.fill(-1); }
};

// One run of a legend: its characters stand for first_index, first_index + 1,
// and so on.
struct legend_run {
    std::string characters;
    int first_index;
};

// The legend the tool writes: "." for black, then the green-to-yellow and
// the blue runs of the program's palette.
extern const legend_run standard_legend_runs[3];

// What "#" lines above the legend say about the format.
extern const char glyph_source_preamble[];
