// The CRT controller: an index register at 3D4h selecting one of 25 data
// registers at 3D5h, each keeping all 8 bits written.
#pragma once

#include <stdint.h>

constexpr uint8_t crtc_register_count = 0x19;

struct vga_crtc {
    uint8_t index;
    uint8_t registers[crtc_register_count];
    bool written; // a data register stored to since a front end last took them
};

void crtc_write_index(vga_crtc &controller, uint8_t index);
uint8_t crtc_read_index(const vga_crtc &controller);
// Indexes past the last register read as 0 and ignore writes.
uint8_t crtc_read_data(const vga_crtc &controller);
void crtc_write_data(vga_crtc &controller, uint8_t value);
void crtc_load(vga_crtc &controller, const uint8_t (&values)[crtc_register_count]);
