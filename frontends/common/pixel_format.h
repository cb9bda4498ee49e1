// How a front end's target stores a pixel: in 1, 2 or 4 bytes, each colour
// channel in a run of bits of its own. Windows give 8-bit (3-3-2), 16-bit
// (5-6-5, 5-5-5), 24-bit (8 bits a channel in 32-bit pixels) and 30-bit (10
// bits a channel) ones; the page and the WebP encoder take 8 bits a channel
// in an order of their own.
#pragma once

#include <stdint.h>

#include "platform/emulated/dac_colours.h"

struct pixel_format {
    int bytes = 4;
    int red_shift = 16;
    int green_shift = 8;
    int blue_shift = 0;
    int red_bits = 8;
    int green_bits = 8;
    int blue_bits = 8;
    uint32_t opaque = 0; // alpha bits, all set, if the format has them

    bool operator==(const pixel_format &) const = default;

    // 32-bit pixels with 8 bits to a channel on byte boundaries: an 8-bit
    // colour goes in as it is.
    bool byte_channels() const
    {
        return bytes == 4 && red_bits == 8 && green_bits == 8 && blue_bits == 8 && red_shift % 8 == 0 &&
               green_shift % 8 == 0 && blue_shift % 8 == 0;
    }
};

// The channel a mask holds: its shift and its width, false unless its bits
// are one run of 1 to 16.
bool channel_of_mask(uint32_t mask, int &shift, int &bits);

// A format picture_scaler can write: 1, 2 or 4 bytes, each channel 1 to 16 bits,
// within the pixel and apart from the others.
bool scaler_writes(const pixel_format &format);

// An 8-bit colour channel at another width: cut to fewer bits, or its top
// bits repeated into the bottom for more, as the DAC widens its own.
constexpr uint32_t channel_at_width(uint32_t value, int bits)
{
    if (bits <= 8)
        return value >> (8 - bits);
    uint32_t wide = 0;
    for (int filled = 0; filled < bits; filled += 8)
        wide = wide << 8 | value;
    return wide >> ((bits + 7) / 8 * 8 - bits);
}

// A colour in a format, opaque where the format has alpha bits.
inline uint32_t packed_colour(rgb_colour colour, const pixel_format &format)
{
    return format.opaque | channel_at_width(colour.red, format.red_bits) << format.red_shift |
           channel_at_width(colour.green, format.green_bits) << format.green_shift |
           channel_at_width(colour.blue, format.blue_bits) << format.blue_shift;
}

// Every DAC entry's colour, by entry number, as a pixel in a format.
void dac_pixel_table(const uint8_t (*entries)[3], const pixel_format &format, uint32_t (&pixels)[dac_entries]);
