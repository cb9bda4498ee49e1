// The DAC contents the VGA BIOS loads on a mode set.
#pragma once

#include <stdint.h>

#include "platform/emulated/dac.h"

// Mode 13h: 16 CGA colours, 16 greys, 216 hues in 9 blocks of 24, 8 blacks.
extern const uint8_t (&mode_13h_default_dac)[dac_entries][3];
// Mode 03h: the 64 EGA colours, the rest black.
extern const uint8_t (&mode_03h_default_dac)[dac_entries][3];
