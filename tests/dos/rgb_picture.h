// Pictures from PNG files as 6-bit RGB: the VGA DAC's precision, which both
// DOSBox and the software PC widen to 8 bits each in their own way.
#pragma once

#include <stdint.h>

#include <filesystem>
#include <optional>
#include <vector>

struct rgb_picture {
    unsigned width = 0;
    unsigned height = 0;
    std::vector<uint8_t> components; // red, green, blue of each pixel, row by row, 6 bits each

    bool operator==(const rgb_picture &) const = default;
};

// Nothing when the file can't be read as a PNG.
std::optional<rgb_picture> read_png_as_6_bit(const std::filesystem::path &file);

// Keeps every other pixel of each row. Nothing unless each pixel kept equals
// the one beside it, so no detail is lost.
std::optional<rgb_picture> halve_doubled_width(const rgb_picture &picture);
