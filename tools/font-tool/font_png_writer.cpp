/*
 * Encodes the font bitmap as an 8-bit indexed PNG in memory. libpng hands its output to
 * append_bytes, which adds it to the caller's vector, and its errors to fail, which stores the
 * message in the shared write_state and jumps back into encode_png_font. That function frees
 * libpng's structures on each way out.
 */
#include "tools/font-tool/font_png.h"

#include <png.h>

#include "tools/font-tool/font_colour_map.h"

namespace {

struct write_state {
    std::vector<uint8_t> *bytes;
    std::string message;
};

void append_bytes(png_structp png, png_bytep data, size_t length)
{
    auto &state = *static_cast<write_state *>(png_get_io_ptr(png));
    state.bytes->insert(state.bytes->end(), data, data + length);
}

// Passed so that libpng doesn't fall back on its default flush, which takes the I/O pointer for a
// FILE.
void no_flush(png_structp) {}

[[noreturn]] void fail(png_structp png, png_const_charp message)
{
    static_cast<write_state *>(png_get_error_ptr(png))->message = message;
    png_longjmp(png, 1);
}

void ignore_warning(png_structp, png_const_charp) {}

} // namespace

bool encode_png_font(const font_bitmap &bitmap, std::vector<uint8_t> &bytes, std::string &error)
{
    bytes.clear();
    write_state state{&bytes, {}};
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &state, fail, ignore_warning);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        error = "out of memory for libpng";
        return false;
    }
    png_color palette[colour_map_entries];
    const auto colours = scroller_colours();
    for (int entry = 0; entry < colour_map_entries; ++entry)
        palette[entry] = {colours[entry * 3], colours[entry * 3 + 1], colours[entry * 3 + 2]};
    // The rows point into the caller's bitmap, not a copy. libpng's row type isn't const, but with
    // the identity transform the pixels are just read.
    png_bytep rows[font_bitmap_height];
    for (int row = 0; row < font_bitmap_height; ++row)
        rows[row] = const_cast<png_bytep>(bitmap.data() + row * font_bitmap_width);

    // Errors in the calls below land here. bytes may by then hold the start of a PNG, so its
    // contents count when true is returned.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        error = "can't encode the PNG: " + state.message;
        return false;
    }
    png_set_write_fn(png, &state, append_bytes, no_flush);
    png_set_IHDR(png, info, font_bitmap_width, font_bitmap_height, 8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_PLTE(png, info, palette, colour_map_entries);
    png_set_rows(png, info, rows);
    png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}
