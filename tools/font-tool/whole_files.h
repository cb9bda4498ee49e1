// Reading a file whole, up to the size its format allows, and replacing one
// so that it never shows half written.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

enum class read_outcome { read, cant_read, too_large };

// Reads at most `largest` bytes: a larger file is too_large, told by its
// size where it has one (a device or a pipe is read one byte past the
// bound). The open never waits; a FIFO with no writer reads as empty.
// error is set unless read.
read_outcome read_whole_file(const std::string &path, size_t largest, std::vector<uint8_t> &bytes,
                             std::string &error);

// Writes bytes as a safe_output_file: a target that is not a regular file is
// refused, and on any failure path is left as it was.
bool replace_file(const std::string &path, const std::vector<uint8_t> &bytes, std::string &error);
