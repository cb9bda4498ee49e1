// The names of the recorder's outputs: the frames --png writes, and the
// check that refuses outputs that would write over one another or over the
// program's font before anything runs or is written.
#pragma once

#include <stdint.h>

#include <string>

#include "frontends/record/options.h"

// "frame-00042.png": frame 42 in the --png directory.
std::string frame_file_name(uint64_t frame);

// False, with the one line that says which, when two of the outputs name
// one file (a file output among them may be a frame --png writes), or one
// names the font the program reads: the file a DOS open of font.dat finds
// in the DOS current directory (an open file descriptor of it, or
// AT_FDCWD), or any name there that DOS would take for it.
bool check_output_names(const record_options &options, int dos_directory, std::string &error);
