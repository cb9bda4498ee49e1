// glyph-icon: one glyph of a font file as a square PNG icon, for the menu
// entry. Each glyph pixel becomes a block of SIZE / 16 pixels in its palette
// colour; palette entry 0, the scroller's black background, is transparent.
//
//     glyph-icon FONT CHARACTER SIZE OUT
#include <png.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "tools/font-tool/font_colour_map.h"
#include "tools/font-tool/font_file.h"
#include "tools/font-tool/whole_files.h"

namespace {

// libpng hands over the encoded stream in pieces; each is added to the vector that
// png_set_write_fn registered, so the PNG is built in memory.
void append_bytes(png_structp png, png_bytep data, png_size_t length)
{
    auto *out = static_cast<std::vector<uint8_t> *>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

bool encode_rgba_png(const std::vector<uint8_t> &rgba, int size, std::vector<uint8_t> &out)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (png == nullptr)
        return false;
    png_infop info = png_create_info_struct(png);
    // libpng reports an error by jumping back to this setjmp, which then returns nonzero, so one
    // branch answers both a failed allocation and a failed encoding call.
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &out, append_bytes, nullptr);
    png_set_IHDR(png, info, size, size, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    std::vector<png_bytep> rows(static_cast<size_t>(size));
    // libpng gets pointers into rgba, not copies, at 4 bytes a pixel: with size 48, row 1 starts
    // at byte 192.
    for (int y = 0; y < size; ++y)
        rows[y] = const_cast<png_bytep>(rgba.data() + static_cast<size_t>(y) * size * 4);
    png_set_rows(png, info, rows.data());
    png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

int fail(const std::string &message)
{
    fprintf(stderr, "glyph-icon: %s\n", message.c_str());
    return 1;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 5 || strlen(argv[2]) != 1)
        return fail("usage: glyph-icon FONT CHARACTER SIZE OUT");
    // The glyph's number is the character's position in character_set. The length check above
    // matters here, as strchr given a NUL would find the string's end.
    const char *found = strchr(character_set, argv[2][0]);
    if (found == nullptr)
        return fail(std::string("no glyph for '") + argv[2] + "'");
    const int glyph = static_cast<int>(found - character_set);
    const int size = atoi(argv[3]);
    // Text that is no number reads as 0 and is refused here too. A whole multiple keeps the
    // divisions below inside the glyph: size 48 gives scale 3, and x = 47 falls in column 15.
    if (size < glyph_size || size % glyph_size != 0)
        return fail(std::string("the size must be a multiple of 16: ") + argv[3]);

    std::vector<uint8_t> bytes;
    std::string error;
    font_bitmap bitmap;
    if (read_whole_file(argv[1], largest_font_file, bytes, error) != read_outcome::read ||
        !decode_font_file(bytes, bitmap, error))
        return fail(error);

    const auto colours = scroller_colours();
    const int scale = size / glyph_size;
    std::vector<uint8_t> rgba(static_cast<size_t>(size) * size * 4);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            // With scale 3, x from 0 to 2 all read glyph column 0, and y likewise, which makes the
            // blocks.
            const uint8_t index = bitmap[glyph_pixel_offset(glyph, x / scale, y / scale)];
            uint8_t *pixel = &rgba[(static_cast<size_t>(y) * size + x) * 4];
            // The palette holds three bytes per entry, so index 5 starts at byte 15.
            memcpy(pixel, &colours[index * 3], 3);
            pixel[3] = index == 0 ? 0 : 255;
        }
    }
    std::vector<uint8_t> png;
    if (!encode_rgba_png(rgba, size, png))
        return fail("can't encode the PNG");
    // OUT is touched only here, after reading, decoding and encoding have all succeeded.
    if (!replace_file(argv[4], png, error))
        return fail(error);
    return 0;
}
