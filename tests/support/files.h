// Whole files in and out, and what a directory holds.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace test_support {

// The bytes of a file; throws when it can't be read.
std::string read_whole(const std::filesystem::path &path);
// Replaces the file with these bytes; throws when they can't be written.
void write_whole(const std::filesystem::path &path, const std::string &bytes);
// The names of the entries in a directory, sorted.
std::vector<std::string> sorted_file_names(const std::filesystem::path &directory);

} // namespace test_support
