/*
 * Sets one of two video modes by loading its CRTC and DAC tables, recording its number and
 * clearing the frame buffer unless bit 7 asks to keep it.
 */
#include "platform/emulated/video_bios.h"

#include "platform/emulated/default_palettes.h"
#include "platform/emulated/machine.h"
#include "platform/pc.h"

namespace {

// The standard VGA CRTC values, registers 00h to 18h.
constexpr uint8_t mode_13h_crtc[crtc_register_count] = {
    0x5F, 0x4F, 0x50, 0x82, 0x54, 0x80, 0xBF, 0x1F, 0x00, 0x41, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x9C, 0x0E, 0x8F, 0x28, 0x40, 0x96, 0xB9, 0xA3, 0xFF,
};
constexpr uint8_t mode_03h_crtc[crtc_register_count] = {
    0x5F, 0x4F, 0x50, 0x82, 0x55, 0x81, 0xBF, 0x1F, 0x00, 0x4F, 0x0D, 0x0E, 0x00,
    0x00, 0x00, 0x00, 0x9C, 0x8E, 0x8F, 0x28, 0x1F, 0x96, 0xB9, 0xA3, 0xFF,
};

} // namespace

void video_bios_set_mode(emulated_pc &pc, uint8_t mode)
{
    // 0x93 gives number 0x13 and skips the clear below.
    const uint8_t number = mode & ~pc::video_mode_no_clear;
    if (number == pc::graphics_mode) {
        crtc_load(pc.crtc, mode_13h_crtc);
        dac_load(pc.dac, mode_13h_default_dac);
    } else if (number == pc::text_mode) {
        crtc_load(pc.crtc, mode_03h_crtc);
        dac_load(pc.dac, mode_03h_default_dac);
    } else {
        return;
    }
    // Stored without bit 7, so going from 0x13 to 0x93 doesn't count as a mode change in the next
    // snapshot.
    pc.video_mode = number;
    if ((mode & pc::video_mode_no_clear) == 0)
        frame_buffer_clear(pc.video_memory);
}
