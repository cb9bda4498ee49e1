// What loading a fresh copy of the program does to its static data, for hosts
// that run it more than once in a process. On DOS the start-up code does it.
#pragma once

void reset_program_image();
