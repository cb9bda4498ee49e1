/*
 * Collects palette bytes in port order, the index and component together forming the write
 * position.
 */
#include "platform/emulated/dac.h"

#include "platform/pc.h"

void dac_set_write_index(vga_dac &palette, uint8_t index)
{
    palette.write_index = index;
    palette.write_component = 0;
}

void dac_write_data(vga_dac &palette, uint8_t value)
{
    // The top two bits are dropped: FFh is stored as 3Fh.
    palette.entries[palette.write_index][palette.write_component] = value & pc::dac_component_mask;
    palette.written = true;
    if (++palette.write_component == 3) {
        palette.write_component = 0;
        ++palette.write_index; // wraps from 255 to 0
    }
}

void dac_load(vga_dac &palette, const uint8_t (&values)[dac_entries][3])
{
    for (uint16_t i = 0; i < dac_entries; ++i)
        for (int c = 0; c < 3; ++c)
            palette.entries[i][c] = values[i][c];
    // Back to entry 0, red, so an entry left half written can't shift later bytes.
    palette.write_index = 0;
    palette.write_component = 0;
    palette.written = true;
}
