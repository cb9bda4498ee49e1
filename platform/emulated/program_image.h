// What loading a fresh copy of the program does to its variables, for hosts
// that run it more than once in a process: the whole program_state section
// cleared, as DOS start-up clears it, and the font buffer's fill.
#pragma once

void load_program_image();
