#include "platform/emulated/default_palettes.h"

namespace {

using dac_table = uint8_t[dac_entries][3];

struct palette_tables {
    dac_table mode_13h;
    dac_table mode_03h;
};

constexpr void set_entry(dac_table &table, int index, int red, int green, int blue)
{
    table[index][0] = static_cast<uint8_t>(red);
    table[index][1] = static_cast<uint8_t>(green);
    table[index][2] = static_cast<uint8_t>(blue);
}

// One block of 24 hues around the colour wheel, from blue through magenta,
// red, yellow, green and cyan, drawn from five levels of one intensity and
// saturation.
constexpr void fill_hue_block(dac_table &table, int first, const int (&levels)[5])
{
    // (red, green, blue) as indexes into levels.
    constexpr int steps[24][3] = {
        {0, 0, 4}, {1, 0, 4}, {2, 0, 4}, {3, 0, 4}, {4, 0, 4}, {4, 0, 3}, {4, 0, 2}, {4, 0, 1},
        {4, 0, 0}, {4, 1, 0}, {4, 2, 0}, {4, 3, 0}, {4, 4, 0}, {3, 4, 0}, {2, 4, 0}, {1, 4, 0},
        {0, 4, 0}, {0, 4, 1}, {0, 4, 2}, {0, 4, 3}, {0, 4, 4}, {0, 3, 4}, {0, 2, 4}, {0, 1, 4},
    };
    for (int i = 0; i < 24; ++i)
        set_entry(table, first + i, levels[steps[i][0]], levels[steps[i][1]], levels[steps[i][2]]);
}

constexpr palette_tables build_tables()
{
    palette_tables tables{};

    constexpr int cga[16][3] = {
        {0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},  {42, 0, 0},   {42, 0, 42},
        {42, 21, 0},  {42, 42, 42}, {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
        {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63},
    };
    for (int i = 0; i < 16; ++i)
        set_entry(tables.mode_13h, i, cga[i][0], cga[i][1], cga[i][2]);

    constexpr int greys[16] = {0, 5, 8, 11, 14, 17, 20, 24, 28, 32, 36, 40, 45, 50, 56, 63};
    for (int i = 0; i < 16; ++i)
        set_entry(tables.mode_13h, 16 + i, greys[i], greys[i], greys[i]);

    // High, medium and low intensity, each at high, medium and low saturation.
    constexpr int blocks[9][5] = {
        {0, 16, 31, 47, 63}, {31, 39, 47, 55, 63}, {45, 49, 54, 58, 63},
        {0, 7, 14, 21, 28},  {14, 17, 21, 24, 28}, {20, 22, 24, 26, 28},
        {0, 4, 8, 12, 16},   {8, 10, 12, 14, 16},  {11, 12, 13, 15, 16},
    };
    for (int b = 0; b < 9; ++b)
        fill_hue_block(tables.mode_13h, 32 + 24 * b, blocks[b]);
    // Entries 248 to 255 stay black.

    // EGA colour number rgbRGB: the upper-case bits weigh 2/3, the lower 1/3.
    for (int i = 0; i < 64; ++i) {
        const int red = ((i >> 2) & 1) * 42 + ((i >> 5) & 1) * 21;
        const int green = ((i >> 1) & 1) * 42 + ((i >> 4) & 1) * 21;
        const int blue = (i & 1) * 42 + ((i >> 3) & 1) * 21;
        set_entry(tables.mode_03h, i, red, green, blue);
    }
    return tables;
}

constexpr palette_tables tables = build_tables();

} // namespace

const uint8_t (&mode_13h_default_dac)[dac_entries][3] = tables.mode_13h;
const uint8_t (&mode_03h_default_dac)[dac_entries][3] = tables.mode_03h;
