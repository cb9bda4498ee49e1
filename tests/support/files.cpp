/*
 * Reads and writes whole files as raw bytes and lists directory entries, with stream failures
 * turned into exceptions that name the path.
 */
#include "tests/support/files.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace test_support {

std::string read_whole(const std::filesystem::path &path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("can't read " + path.string());
    std::string bytes(std::istreambuf_iterator<char>(in), {});
    if (in.bad())
        throw std::runtime_error("can't read all of " + path.string());
    return bytes;
}

void write_whole(const std::filesystem::path &path, const std::string &bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    // Buffered bytes may reach the file only at this point, so a full disk can first show here;
    // checking before the close would miss it.
    out.close();
    if (!out)
        throw std::runtime_error("can't write " + path.string());
}

std::vector<std::string> sorted_file_names(const std::filesystem::path &directory)
{
    std::vector<std::string> names;
    for (const auto &entry : std::filesystem::directory_iterator(directory))
        names.push_back(entry.path().filename().string());
    // directory_iterator promises no order, so tests could otherwise see different lists.
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace test_support
