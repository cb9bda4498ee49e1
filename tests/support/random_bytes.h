// Reproducible noise: font files whose every glyph pixel is some palette
// index, the same from run to run for a seed.
#pragma once

#include <stddef.h>

#include <string>

#include "shell/font_loader.h"

namespace test_support {

std::string random_bytes(size_t count, unsigned seed);
inline std::string random_font(unsigned seed)
{
    return random_bytes(font_file_size, seed);
}

} // namespace test_support
