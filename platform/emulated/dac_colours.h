// The colours a VGA monitor shows for the DAC's entries: each 6-bit
// component as 8 bits.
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

rgb_colour dac_colour(const uint8_t (&entry)[3]);

// Every DAC entry's colour, by entry number.
void dac_colour_table(const uint8_t (*entries)[3], rgb_colour (&colours)[dac_entries]);
