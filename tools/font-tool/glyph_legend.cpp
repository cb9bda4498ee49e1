/*
 * Holds the standard legend and the opening comment text of a glyph source as constant data.
 */
#include "tools/font-tool/glyph_legend.h"

// No character may be in two runs: read_legend_line turns down a repeated one.
const legend_run standard_legend_runs[3] = {
    {".", 0},
    {"abcdefghijklmnop", 16},
    {"ABCDEFGHIJKLMNOP", 32},
};

// Each line starts with "#", so the source reader skips it.
const char glyph_source_preamble[] =
    "# The scroller's font: 49 glyphs of 16 x 16 pixels, in the order of the\n"
    "# program's character set, one character a pixel. Build it with\n"
    "#     font-tool build glyphs.txt font.dat\n"
    "# A legend line gives characters and the palette index of the first; each\n"
    "# character after it stands for the next index. \".\" is black, \"a\" to \"p\"\n"
    "# run from dark green to yellow (16 to 31), \"A\" to \"P\" from dark to\n"
    "# bright blue (32 to 47).\n";
