#include "scroller/display.h"

// Entry 1's red is 40 where the other dim reds are 43, and the blues step by
// 4 from entry 38 to 39 where the rest step by 3: both are the program's
// defined colours, not slips to correct. Fonts are drawn against them.
const uint8_t palette_table[palette_entries * 3] = {
    0, 0, 0,    40, 0, 0,   0, 43, 0,   0, 43, 43,
    43, 0, 0,   43, 0, 43,  43, 22, 0,  43, 43, 43,
    22, 22, 22, 22, 22, 63, 22, 63, 22, 22, 63, 63,
    63, 22, 22, 63, 22, 63, 63, 63, 22, 63, 63, 63,

    0, 24, 0,   2, 26, 0,   4, 29, 0,   6, 32, 0,
    9, 34, 0,   12, 37, 0,  16, 40, 0,  19, 42, 0,
    24, 45, 0,  29, 48, 0,  34, 50, 0,  39, 53, 0,
    44, 56, 0,  51, 58, 0,  57, 61, 0,  63, 63, 0,

    0, 0, 17,   0, 0, 20,   0, 0, 23,   0, 0, 26,
    0, 0, 29,   0, 0, 32,   0, 0, 35,   0, 0, 39,
    0, 0, 42,   0, 0, 45,   0, 0, 48,   0, 0, 51,
    0, 0, 54,   0, 0, 57,   0, 0, 60,   0, 0, 63,
};
