// The BIOS data area at 0040:0000, of which the keyboard flag bytes at
// 0417h and 0418h are modelled; the host sets them as the BIOS would.
#pragma once

#include <stdint.h>

struct bios_data_area {
    uint8_t bytes[0x100];
};

inline uint16_t bios_read_word(const bios_data_area &area, uint8_t offset)
{
    return static_cast<uint16_t>(area.bytes[offset] | area.bytes[static_cast<uint8_t>(offset + 1)] << 8);
}
