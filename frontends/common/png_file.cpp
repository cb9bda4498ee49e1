/*
 * Encodes an RGB image through libpng into a file that is committed only after the encoder
 * succeeds. The encoder reports bare success or failure; its caller words the error and abandons
 * the output.
 */
#include "frontends/common/png_file.h"

#include <errno.h>
#include <png.h>
#include <stdio.h>
#include <string.h>

#include <vector>

#include "host/safe_output_file.h"

namespace {

bool write_png_stream(FILE *file, const rgb_image &image)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (png == nullptr)
        return false;
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    // Filled before setjmp and not changed after it: a jump back runs no destructors for objects
    // created later, and locals modified in between would have indeterminate values.
    std::vector<png_bytep> rows(static_cast<size_t>(image.height));
    for (int y = 0; y < image.height; ++y)
        rows[static_cast<size_t>(y)] =
            const_cast<png_bytep>(image.pixels.data() + static_cast<size_t>(y) * image.width * 3);
    // With no error handler given, libpng reports a failure in the calls below by jumping back
    // here with a nonzero value.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file);
    // Fast compression: a full run writes over a thousand frames.
    png_set_compression_level(png, 1);
    png_set_IHDR(png, info, static_cast<png_uint_32>(image.width), static_cast<png_uint_32>(image.height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_rows(png, info, rows.data());
    png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

} // namespace

bool write_png_file(const std::string &path, const rgb_image &image, std::string &error)
{
    safe_output_file file;
    if (!file.open(path, error))
        return false;
    // Cleared so that an older error isn't taken for the reason this write failed.
    errno = 0;
    if (!write_png_stream(file.stream(), image)) {
        // libpng's writer fails on a short fwrite, which leaves errno set.
        const int reason = errno;
        // The reason is already saved, since cleaning up may change errno.
        file.abandon();
        error = "can't write " + path + ": " + (reason != 0 ? strerror(reason) : "PNG encoding failed");
        return false;
    }
    return file.commit(error);
}
