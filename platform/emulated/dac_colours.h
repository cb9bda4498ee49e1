// The colours a VGA monitor shows for the DAC's entries: each 6-bit
// component as 8 bits, and the whole DAC as a table of pixels in the layout
// a front end draws with.
#pragma once

#include <stdint.h>

#include "platform/emulated/dac.h"

// A 6-bit DAC component as 8 bits, the top bits repeated into the bottom,
// so that 0 stays black and 63 becomes full white.
inline uint8_t widen_dac_component(uint8_t value)
{
    return static_cast<uint8_t>((value << 2) | (value >> 4));
}

// A DAC entry as 8-bit red, green and blue.
struct rgb_colour {
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;

    bool operator==(const rgb_colour &) const = default;
};

// Where each 8-bit channel goes in a 32-bit pixel.
struct pixel_packing {
    int red_shift = 16;
    int green_shift = 8;
    int blue_shift = 0;
    uint32_t opaque = 0; // alpha bits, all set, if the format has them

    bool operator==(const pixel_packing &) const = default;
};

rgb_colour dac_colour(const uint8_t (&entry)[3]);
uint32_t packed_colour(rgb_colour colour, const pixel_packing &packing);

// Every DAC entry's colour, by entry number.
void dac_colour_table(const uint8_t (*entries)[3], rgb_colour (&colours)[dac_entries]);
void dac_colour_table(const uint8_t (*entries)[3], const pixel_packing &packing, uint32_t (&pixels)[dac_entries]);
