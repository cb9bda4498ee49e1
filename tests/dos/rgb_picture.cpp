/*
 * Decodes a PNG into 6-bit RGB components and undoes a horizontal pixel doubling. Both functions
 * give back nothing instead of a partial picture, and both use packed rows of three bytes a pixel.
 */
#include "tests/dos/rgb_picture.h"

#include <png.h>
#include <string.h>

std::optional<rgb_picture> read_png_as_6_bit(const std::filesystem::path &file)
{
    png_image image;
    memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, file.c_str()))
        return std::nullopt;
    // libpng converts to the format set here, between its two calls, and PNG_IMAGE_SIZE depends on
    // it.
    image.format = PNG_FORMAT_RGB;
    rgb_picture picture;
    picture.width = image.width;
    picture.height = image.height;
    picture.components.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, picture.components.data(), 0, nullptr)) {
        png_image_free(&image);
        return std::nullopt;
    }
    // Drops the low two bits of each 8-bit value: 255 becomes 63 and 170 becomes 42.
    for (uint8_t &component : picture.components)
        component >>= 2;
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
        const uint8_t *row = picture.components.data() + 3 * picture.width * y;
        for (unsigned x = 0; x < picture.width; x += 2) {
            // Pixels are compared in pairs, 0 with 1, then 2 with 3; the even width checked above
            // keeps x + 1 inside the row.
            if (memcmp(row + 3 * x, row + 3 * (x + 1), 3) != 0)
                return std::nullopt;
            half.components.insert(half.components.end(), row + 3 * x, row + 3 * x + 3);
        }
    }
    return half;
}
