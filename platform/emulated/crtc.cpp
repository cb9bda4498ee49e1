/*
 * Models the CRTC's register pair: the index last written picks the register that data reads and
 * writes reach.
 */
#include "platform/emulated/crtc.h"

void crtc_write_index(vga_crtc &controller, uint8_t index)
{
    controller.index = index;
}

uint8_t crtc_read_index(const vga_crtc &controller)
{
    return controller.index;
}

uint8_t crtc_read_data(const vga_crtc &controller)
{
    return controller.index < crtc_register_count ? controller.registers[controller.index] : 0;
}

void crtc_write_data(vga_crtc &controller, uint8_t value)
{
    // Index 18h is the last stored; a write at 19h changes nothing and leaves the written flag
    // alone.
    if (controller.index < crtc_register_count) {
        controller.registers[controller.index] = value;
        controller.written = true;
    }
}

void crtc_load(vga_crtc &controller, const uint8_t (&values)[crtc_register_count])
{
    for (uint8_t i = 0; i < crtc_register_count; ++i)
        controller.registers[i] = values[i];
    controller.written = true;
}
