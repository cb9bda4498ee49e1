// A picture of 8-bit red, green and blue: the VGA's as front ends draw it,
// and what tests read back from a PNG or grab from a window.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <vector>

struct rgb_image {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels; // red, green, blue, row by row

    const uint8_t *at(int x, int y) const { return &pixels[(static_cast<size_t>(y) * width + x) * 3]; }
    bool operator==(const rgb_image &) const = default;
};
