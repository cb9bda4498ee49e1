// A folder for output files, made where it is missing together with the
// folders above it that are missing, as mkdir -p makes them. A part of the
// path that exists must be a folder, or a link to one; anything else (a
// file, a FIFO, a link to nothing) is refused and left alone, and nothing is
// made through it. When a part can't be made, the folders made before it
// are removed again.
#pragma once

#include <string>

// Errors read "can't create PATH: REASON" or "PATH is not a directory",
// PATH the part of the path at fault.
bool make_output_folder(const std::string &path, std::string &error);
