/*
 * Checks how colour channels lie in a pixel, and turns DAC entries into pixels of such a format.
 */
#include "frontends/common/pixel_format.h"

#include <utility>

bool channel_of_mask(uint32_t mask, int &shift, int &bits)
{
    // Counting the trailing zeros of 0 is undefined, so an empty mask leaves first.
    if (mask == 0)
        return false;
    shift = __builtin_ctz(mask);
    const uint32_t run = mask >> shift;
    bits = __builtin_popcount(run);
    // An unbroken run shares no bit with itself plus one: 0x07E0 gives run 0x3F, and 0x3F & 0x40
    // is 0. 0x0500 gives 5, and 5 & 6 is 4, so it fails.
    return (run & (run + 1)) == 0 && bits <= 16;
}

bool scaler_writes(const pixel_format &format)
{
    if (format.bytes != 1 && format.bytes != 2 && format.bytes != 4)
        return false;
    const int width = format.bytes * 8;
    uint32_t used = 0;
    for (const auto &[shift, bits] : {std::pair{format.red_shift, format.red_bits},
                                     std::pair{format.green_shift, format.green_bits},
                                     std::pair{format.blue_shift, format.blue_bits}}) {
        // Tested before the mask is built, which keeps both shifts there below 32.
        if (bits < 1 || bits > 16 || shift < 0 || shift + bits > width)
            return false;
        const uint32_t mask = ((uint32_t{1} << bits) - 1) << shift;
        if (used & mask)
            return false;
        used |= mask;
    }
    return true;
}

void dac_pixel_table(const uint8_t (*entries)[3], const pixel_format &format, uint32_t (&pixels)[dac_entries])
{
    for (uint16_t i = 0; i < dac_entries; ++i)
        pixels[i] = packed_colour(dac_colour(entries[i]), format);
}
