// The DAC: 256 entries of red, green and blue, 6 bits each. A write index
// at 3C8h, then bytes at 3C9h; the index moves on after every third byte.
#pragma once

#include <stdint.h>

constexpr uint16_t dac_entries = 256;

struct vga_dac {
    uint8_t entries[dac_entries][3];
    uint8_t write_index;
    uint8_t write_component; // 0 red, 1 green, 2 blue
    bool written;            // entries stored to since a front end last took them
};

void dac_set_write_index(vga_dac &palette, uint8_t index);
// Only the low 6 bits of a component are kept.
void dac_write_data(vga_dac &palette, uint8_t value);
void dac_load(vga_dac &palette, const uint8_t (&values)[dac_entries][3]);
