/*
 * Decodes a PNG with libpng's simplified interface: one call reads the header, the next fills the
 * pixels.
 */
#include "tests/support/png_picture.h"

#include <png.h>

namespace test_support {

std::optional<rgb_image> read_png(const std::filesystem::path &file)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, file.c_str()))
        return std::nullopt;
    // Must be set before PNG_IMAGE_SIZE(), which depends on it: 4 by 2 pixels need 4 * 2 * 3 = 24
    // bytes.
    image.format = PNG_FORMAT_RGB;
    rgb_image picture;
    picture.pixels.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, picture.pixels.data(), 0, nullptr)) {
        png_image_free(&image);
        return std::nullopt;
    }
    picture.width = static_cast<int>(image.width);
    picture.height = static_cast<int>(image.height);
    return picture;
}

} // namespace test_support
