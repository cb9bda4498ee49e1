// Pictures from PNG files as 6-bit RGB: the VGA DAC's precision, which both
// DOSBox and the software PC widen to 8 bits each in their own way.
#pragma once

#include <filesystem>
#include <optional>

#include "tests/support/png_picture.h"

// Nothing when the file can't be read as a PNG.
std::optional<rgb_image> read_png_as_6_bit(const std::filesystem::path &file);

// Keeps every other pixel of each row. Nothing unless each pixel kept equals
// the one beside it, so no detail is lost.
std::optional<rgb_image> halve_doubled_width(const rgb_image &picture);
