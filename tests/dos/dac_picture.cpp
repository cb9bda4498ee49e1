/*
 * Brings screenshots and recorded frames to a common form, so that they can be compared pixel by
 * pixel.
 */
#include "tests/dos/dac_picture.h"

#include <stdint.h>
#include <string.h>

std::optional<rgb_image> read_png_as_6_bit(const std::filesystem::path &file)
{
    std::optional<rgb_image> picture = test_support::read_png(file);
    if (picture) {
        // Drops the two low bits: 255 becomes 63, and 252 to 255 all become the same value.
        for (uint8_t &component : picture->pixels)
            component >>= 2;
    }
    return picture;
}

std::optional<rgb_image> halve_doubled_width(const rgb_image &picture)
{
    if (picture.width % 2 != 0)
        return std::nullopt;
    rgb_image half;
    half.width = picture.width / 2;
    half.height = picture.height;
    for (int y = 0; y < picture.height; ++y) {
        const uint8_t *row = picture.pixels.data() + 3 * static_cast<size_t>(picture.width) * y;
        for (int x = 0; x < picture.width; x += 2) {
            // A single unequal pair rejects the whole picture, including what was already copied.
            if (memcmp(row + 3 * x, row + 3 * (x + 1), 3) != 0)
                return std::nullopt;
            half.pixels.insert(half.pixels.end(), row + 3 * x, row + 3 * x + 3);
        }
    }
    return half;
}
