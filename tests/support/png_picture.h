// A PNG file read back as 8-bit RGB, row by row.
#pragma once

#include <filesystem>
#include <optional>

#include "frontends/common/rgb_image.h"

namespace test_support {

// Nothing when the file can't be read as a PNG.
std::optional<rgb_image> read_png(const std::filesystem::path &file);

} // namespace test_support
