/*
 * Widens DAC entries to 8-bit colours, singly or as a table.
 */
#include "platform/emulated/dac_colours.h"

rgb_colour dac_colour(const uint8_t (&entry)[3])
{
    return {widen_dac_component(entry[0]), widen_dac_component(entry[1]), widen_dac_component(entry[2])};
}

// The pointer type carries no length, so entries must reach 256 rows.
void dac_colour_table(const uint8_t (*entries)[3], rgb_colour (&colours)[dac_entries])
{
    for (uint16_t i = 0; i < dac_entries; ++i)
        colours[i] = dac_colour(entries[i]);
}

