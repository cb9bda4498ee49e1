// Where a front end's pixels keep their channels: each DAC colour packed
// into a format, and the formats a window may give.
#include <gtest/gtest.h>

#include "frontends/common/pixel_format.h"

namespace {

TEST(pixel_format, the_dac_table_gives_every_entry_its_colour_in_the_layout_asked_for)
{
    uint8_t entries[dac_entries][3];
    // The three channels of an entry are 21 steps apart modulo 64, so they always differ: entry 0
    // holds 0, 21, 42. A table that swapped two channels could not match by chance. Values stop at
    // 63, the most a six-bit DAC component holds.
    for (int i = 0; i < dac_entries; ++i)
        for (int c = 0; c < 3; ++c)
            entries[i][c] = static_cast<uint8_t>((i + 21 * c) % 64);
    struct packing_case {
        const char *name;
        pixel_format packing;
    };
    const packing_case packings[] = {
        {"XRGB", {}},
        {"RGBA in memory", {.red_shift = 0, .green_shift = 8, .blue_shift = 16, .opaque = 0xFF000000}},
        {"ARGB", {.red_shift = 16, .green_shift = 8, .blue_shift = 0, .opaque = 0xFF000000}},
        {"30-bit places", {.red_shift = 20, .green_shift = 10, .blue_shift = 0, .opaque = 0}},
    };
    // The last layout puts 8-bit values into ten-bit places without stretching them, so full red
    // ends at bit 27.
    for (const packing_case &p : packings) {
        SCOPED_TRACE(p.name);
        uint32_t pixels[dac_entries];
        dac_pixel_table(entries, p.packing, pixels);
        for (int i = 0; i < dac_entries; ++i) {
            const rgb_colour colour = {widen_dac_component(entries[i][0]), widen_dac_component(entries[i][1]),
                                       widen_dac_component(entries[i][2])};
            const uint32_t expected = p.packing.opaque | uint32_t{colour.red} << p.packing.red_shift |
                                      uint32_t{colour.green} << p.packing.green_shift |
                                      uint32_t{colour.blue} << p.packing.blue_shift;
            // The assertion leaves the whole test at the first wrong entry, so later layouts go
            // unchecked then.
            ASSERT_EQ(pixels[i], expected) << i;
        }
    }
}

TEST(pixel_format, a_channel_keeps_its_colour_at_any_width_and_only_whole_runs_of_bits_are_channels)
{
    struct width_case {
        uint32_t value;
        int bits;
        uint32_t expected;
    };
    // Fewer bits cut; more repeat the top bits, so that white stays white.
    const width_case widths[] = {
        {0xFF, 5, 31}, {0x80, 5, 16}, {0xFF, 6, 63}, {0x7F, 6, 31}, {0xAB, 8, 0xAB},
        {0xFF, 10, 1023}, {0x80, 10, 514}, {0x01, 10, 4}, {0x00, 10, 0}, {0xFF, 16, 0xFFFF}, {0xAB, 12, 0xABA},
    };
    // Widening 0x80 to 10 bits gives 0x80 << 2 = 512 plus its top two bits, 2, so 514. Cutting
    // 0x7F to 6 bits gives 127 >> 2 = 31, rounded down.
    for (const width_case &c : widths)
        EXPECT_EQ(channel_at_width(c.value, c.bits), c.expected) << c.value << " at " << c.bits;

    struct mask_case {
        uint32_t mask;
        bool channel;
        int shift, bits;
    };
    // 0xF800 has its lowest set bit at 11 and five ones from there. 0xF0F0 has a gap, and 0xFFFFFF
    // is refused although its 24 bits are unbroken, so width counts too.
    const mask_case masks[] = {
        {0xF800, true, 11, 5}, {0x3FF00000, true, 20, 10}, {0xFF, true, 0, 8},
        {0, false, 0, 0},      {0xF0F0, false, 0, 0},     {0xFFFFFF, false, 0, 0},
    };
    for (const mask_case &c : masks) {
        // Starting from -1 shows that a shift of 0, as for 0xFF, was really written by the call.
        int shift = -1, bits = -1;
        EXPECT_EQ(channel_of_mask(c.mask, shift, bits), c.channel) << std::hex << c.mask;
        // The zeros listed for refused masks are only fillers; what the call leaves in the outputs
        // is not checked.
        if (c.channel) {
            EXPECT_EQ(shift, c.shift) << std::hex << c.mask;
            EXPECT_EQ(bits, c.bits) << std::hex << c.mask;
        }
    }
    EXPECT_FALSE(scaler_writes({3, 16, 8, 0, 8, 8, 8, 0})) << "24 bits a pixel";
    // Seven green bits from bit 5 reach bit 11, where red begins.
    EXPECT_FALSE(scaler_writes({2, 11, 5, 0, 5, 7, 5, 0})) << "green over red";
    // Two bytes end at bit 15, but red would start at 16.
    EXPECT_FALSE(scaler_writes({2, 16, 8, 0, 8, 8, 8, 0})) << "red past the pixel";
}

} // namespace
