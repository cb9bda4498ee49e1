// Reading a file whole, and replacing one so that it never shows half
// written.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

bool read_whole_file(const std::string &path, std::vector<uint8_t> &bytes, std::string &error);

// Writes a temporary file beside path and renames it over path once it is
// complete; on any failure path is left as it was and the temporary file is
// removed.
bool replace_file(const std::string &path, const std::vector<uint8_t> &bytes, std::string &error);
