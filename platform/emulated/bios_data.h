// The BIOS data area at 0040:0000, of which the keyboard flag bytes at
// 0417h and 0418h are modelled; the host sets them as the BIOS would.
#pragma once

#include <stdint.h>

struct bios_data_area {
    uint8_t bytes[0x100];
};

constexpr uint8_t bda_keyboard_flags = 0x17;   // 0417h
constexpr uint8_t bda_keyboard_flags_2 = 0x18; // 0418h

// Bits of 0417h.
namespace keyboard_flag {
constexpr uint8_t right_shift = 0x01;
constexpr uint8_t left_shift = 0x02;
constexpr uint8_t ctrl = 0x04;
constexpr uint8_t alt = 0x08;
constexpr uint8_t scroll_lock = 0x10;
constexpr uint8_t num_lock = 0x20;
constexpr uint8_t caps_lock = 0x40;
constexpr uint8_t insert = 0x80;
} // namespace keyboard_flag

// Bits of 0418h.
namespace keyboard_flag_2 {
constexpr uint8_t left_ctrl = 0x01;
constexpr uint8_t left_alt = 0x02;
constexpr uint8_t sys_req = 0x04;
constexpr uint8_t pause = 0x08;
constexpr uint8_t scroll_lock_down = 0x10;
constexpr uint8_t num_lock_down = 0x20;
constexpr uint8_t caps_lock_down = 0x40;
constexpr uint8_t insert_down = 0x80;
} // namespace keyboard_flag_2

inline uint16_t bios_read_word(const bios_data_area &area, uint8_t offset)
{
    return static_cast<uint16_t>(area.bytes[offset] | area.bytes[static_cast<uint8_t>(offset + 1)] << 8);
}
