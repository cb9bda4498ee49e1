// What loading a fresh copy of the program leaves in its variables: all of
// the program_state section zero, as DOS start-up leaves the data the .COM
// file doesn't store, and the font buffer's fill. The loaders of both PCs
// build on this; the program itself only finds it done.
#pragma once

#include "shell/font_loader.h"

// The font buffer's bytes before the load, for every loader.
inline void fill_font_buffer()
{
    __builtin_memset(font_buffer, font_buffer_fill, sizeof font_buffer);
}

// For hosts of the software PC, which run the program more than once in a
// process: the whole program_state section cleared, then the font buffer's
// fill.
void load_program_image();
