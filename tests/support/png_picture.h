// A PNG file read back as 8-bit RGB, row by row.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <filesystem>
#include <optional>
#include <vector>

namespace test_support {

struct rgb_picture {
    unsigned width = 0;
    unsigned height = 0;
    std::vector<uint8_t> rgb; // red, green, blue of each pixel

    const uint8_t *at(unsigned x, unsigned y) const { return &rgb[(static_cast<size_t>(y) * width + x) * 3]; }
    bool operator==(const rgb_picture &) const = default;
};

// Nothing when the file can't be read as a PNG.
std::optional<rgb_picture> read_png(const std::filesystem::path &file);

} // namespace test_support
