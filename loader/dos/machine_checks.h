// The machines SCROLLER.COM refuses before the program's entry, each with its
// own line on standard output and its own return code. Plain macros, so that
// start.S and the tests read the same values.
#pragma once

// Anything older than a 386: the program is 32-bit code run in real mode.
#define NO_386_RETURN_CODE 6
#define NO_386_TEXT "SCROLLER needs a 386 or later processor.\r\n"

// No VGA (an EGA, a CGA, a Hercules card): the program works the VGA's
// registers and its 256-colour mode.
#define NO_VGA_RETURN_CODE 7
#define NO_VGA_TEXT "SCROLLER needs a VGA.\r\n"
