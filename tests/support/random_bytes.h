// Reproducible noise: font files whose every glyph pixel is some palette
// index, the same from run to run for a seed.
#pragma once

#include <stddef.h>

#include <string>

namespace test_support {

constexpr size_t font_file_size = 16786;

std::string random_bytes(size_t count, unsigned seed);
inline std::string random_font(unsigned seed)
{
    return random_bytes(font_file_size, seed);
}

} // namespace test_support
