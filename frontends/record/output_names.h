// Outputs that would write over one another or over the program's font are
// refused before anything runs or is written.
#pragma once

#include <string>

#include "frontends/record/options.h"

// False, with the one line that says which, when two of the outputs name
// one file, or one names the font the program reads: the file a DOS open of
// font.dat finds in the DOS current directory (an open file descriptor of
// it, or AT_FDCWD), or any name there that DOS would take for it.
bool check_output_names(const record_options &options, int dos_directory, std::string &error);
