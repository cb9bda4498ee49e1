// INT 10h, AH = 00h for the two modes the program uses.
#pragma once

#include <stdint.h>

struct emulated_pc;

// AL bit 7 keeps video memory. Modes other than 13h and 03h are not
// supported and leave everything as it was.
void video_bios_set_mode(emulated_pc &pc, uint8_t mode);
