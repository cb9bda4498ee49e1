/*
 * Widens DAC entries into host colours, as plain components or as pixels packed by the shifts
 * given.
 */
#include "platform/emulated/dac_colours.h"

rgb_colour dac_colour(const uint8_t (&entry)[3])
{
    return {widen_dac_component(entry[0]), widen_dac_component(entry[1]), widen_dac_component(entry[2])};
}

uint32_t packed_colour(rgb_colour colour, const pixel_packing &packing)
{
    // Components become 32 bits wide before shifting, because 255 shifted by 24 would overflow an
    // int.
    return packing.opaque | uint32_t{colour.red} << packing.red_shift | uint32_t{colour.green} << packing.green_shift |
           uint32_t{colour.blue} << packing.blue_shift;
}

void dac_colour_table(const uint8_t (*entries)[3], rgb_colour (&colours)[dac_entries])
{
    // The pointer carries no length: entries must hold dac_entries rows.
    for (uint16_t i = 0; i < dac_entries; ++i)
        colours[i] = dac_colour(entries[i]);
}

void dac_colour_table(const uint8_t (*entries)[3], const pixel_packing &packing, uint32_t (&pixels)[dac_entries])
{
    for (uint16_t i = 0; i < dac_entries; ++i)
        pixels[i] = packed_colour(dac_colour(entries[i]), packing);
}
