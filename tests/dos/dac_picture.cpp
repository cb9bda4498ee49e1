#include "tests/dos/dac_picture.h"

#include <stdint.h>
#include <string.h>

using test_support::rgb_picture;

std::optional<rgb_picture> read_png_as_6_bit(const std::filesystem::path &file)
{
    std::optional<rgb_picture> picture = test_support::read_png(file);
    if (picture) {
        for (uint8_t &component : picture->rgb)
            component >>= 2;
    }
    return picture;
}

std::optional<rgb_picture> halve_doubled_width(const rgb_picture &picture)
{
    if (picture.width % 2 != 0)
        return std::nullopt;
    rgb_picture half;
    half.width = picture.width / 2;
    half.height = picture.height;
    for (unsigned y = 0; y < picture.height; ++y) {
        const uint8_t *row = picture.rgb.data() + 3 * picture.width * y;
        for (unsigned x = 0; x < picture.width; x += 2) {
            if (memcmp(row + 3 * x, row + 3 * (x + 1), 3) != 0)
                return std::nullopt;
            half.rgb.insert(half.rgb.end(), row + 3 * x, row + 3 * x + 3);
        }
    }
    return half;
}
