#include "tools/font-tool/font_png.h"

#include <png.h>
#include <string.h>
#include <zlib.h>

#include <algorithm>
#include <memory>

#include "tools/font-tool/colour_indexes.h"

namespace {

constexpr size_t signature_size = 8;
// The signature, then IHDR's length, type, width and height.
constexpr size_t header_size = signature_size + 8 + 8;
constexpr int pixel_count = font_bitmap_width * font_bitmap_height;

uint32_t big_endian_at(const std::vector<uint8_t> &bytes, size_t at)
{
    return uint32_t{bytes[at]} << 24 | uint32_t{bytes[at + 1]} << 16 | uint32_t{bytes[at + 2]} << 8 | bytes[at + 3];
}

bool is_ascii_letter(uint8_t c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// A chunk's length, type and checksum besides its data.
constexpr size_t chunk_overhead = 12;

// Whether every chunk up to IEND lies within the file. libpng sets aside
// a chunk's declared length before it reads the data, and only warns when
// that is past its limit, so a few bytes that claim 2 GiB would cost that
// much memory before the short read is found. The format's own bound of
// 2^31 - 1 bytes is past the end of any file read here.
bool chunks_within_the_file(const std::vector<uint8_t> &bytes, std::string &error)
{
    size_t at = signature_size;
    while (at < bytes.size()) {
        const size_t left = bytes.size() - at;
        // The order matters: with fewer than 12 bytes left the subtraction would wrap, and the
        // length field could lie past the end. With 100 bytes left a chunk may claim up to 88.
        if (left < chunk_overhead || big_endian_at(bytes, at) > left - chunk_overhead) {
            const uint8_t *type = bytes.data() + at + 4;
            const bool named = left >= 8 && std::all_of(type, type + 4, is_ascii_letter);
            error = "a PNG that ends inside " +
                    (named ? "its " + std::string(type, type + 4) + " chunk" : std::string("a chunk")) +
                    ", at byte " + std::to_string(at);
            return false;
        }
        // What follows IEND isn't looked at. A file without one passes here if its last chunk ends
        // where the file does, and read_bytes then stops libpng when it asks for more.
        if (memcmp(&bytes[at + 4], "IEND", 4) == 0)
            break;
        at += chunk_overhead + big_endian_at(bytes, at);
    }
    return true;
}

// How many bytes the IDAT stream inflates to for an 800 x 20 picture: each
// row of each pass a filter byte and its pixels. 0 for a colour type or
// depth libpng refuses on its own.
size_t image_data_size(uint8_t bit_depth, uint8_t colour_type, bool interlaced)
{
    int channels = 0;
    switch (colour_type) {
    case 0: channels = 1; break; // grey
    case 2: channels = 3; break; // red, green, blue
    case 3: channels = 1; break; // palette index
    case 4: channels = 2; break; // grey and alpha
    case 6: channels = 4; break; // red, green, blue and alpha
    }
    if (channels == 0 || bit_depth == 0 || bit_depth > 16)
        return 0;
    const size_t bits_per_pixel = size_t{bit_depth} * channels;
    const auto rows_of = [&](size_t width, size_t height) {
        return width == 0 ? 0 : height * (1 + (width * bits_per_pixel + 7) / 8);
    };
    if (!interlaced)
        return rows_of(font_bitmap_width, font_bitmap_height);
    // Adam7: where each of the seven passes starts, and its step.
    constexpr int x0[] = {0, 4, 0, 2, 0, 1, 0}, dx[] = {8, 8, 4, 4, 2, 2, 1};
    constexpr int y0[] = {0, 0, 4, 0, 2, 0, 1}, dy[] = {8, 8, 8, 4, 4, 2, 2};
    size_t size = 0;
    for (int pass = 0; pass < 7; ++pass)
        size += rows_of((font_bitmap_width - x0[pass] + dx[pass] - 1) / dx[pass],
                        (font_bitmap_height - y0[pass] + dy[pass] - 1) / dy[pass]);
    return size;
}

// Whether the IDAT stream ends with the pixels. libpng inflates whatever
// follows them to its end, only to warn of it, and a few megabytes of file
// can hold gigabytes of zeros: here one byte past the pixels is enough to
// refuse the file. A stream that is short or broken is libpng's to say.
bool image_data_ends_with_the_pixels(const std::vector<uint8_t> &bytes, std::string &error)
{
    const size_t wanted =
        image_data_size(bytes[signature_size + 16], bytes[signature_size + 17], bytes[signature_size + 20] != 0);
    if (wanted == 0)
        return true;
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK)
        return true;
    size_t inflated = 0;
    int status = Z_OK;
    uint8_t scratch[1 << 14];
    // Only up to one byte past the pixels.
    for (size_t at = signature_size; at < bytes.size() && status == Z_OK && inflated <= wanted;) {
        const uint32_t length = big_endian_at(bytes, at);
        const bool idat = memcmp(&bytes[at + 4], "IDAT", 4) == 0;
        if (memcmp(&bytes[at + 4], "IEND", 4) == 0)
            break;
        stream.next_in = const_cast<uint8_t *>(&bytes[at + 8]);
        stream.avail_in = idat ? length : 0;
        while (stream.avail_in > 0 && status == Z_OK && inflated <= wanted) {
            stream.next_out = scratch;
            stream.avail_out = static_cast<uInt>(std::min(sizeof scratch, wanted + 1 - inflated));
            status = inflate(&stream, Z_NO_FLUSH);
            inflated += stream.next_out - scratch;
        }
        at += chunk_overhead + length;
    }
    inflateEnd(&stream);
    if (inflated <= wanted)
        return true;
    error = "a PNG whose image data goes on past its " + std::to_string(font_bitmap_width) + " x " +
            std::to_string(font_bitmap_height) + " pixels";
    return false;
}

struct read_state {
    const std::vector<uint8_t> *bytes;
    size_t at = 0;
    std::string message;
};

void read_bytes(png_structp png, png_bytep out, size_t length)
{
    auto &state = *static_cast<read_state *>(png_get_io_ptr(png));
    // state.at never passes the size, so the subtraction can't wrap. png_error doesn't return, so
    // the copy is reached with enough bytes left.
    if (length > state.bytes->size() - state.at)
        png_error(png, "it ends before its last chunk");
    memcpy(out, state.bytes->data() + state.at, length);
    state.at += length;
}

// libpng requires its error handler not to return. The message goes into read_state first, as the
// jump abandons the calls in between.
[[noreturn]] void fail(png_structp png, png_const_charp message)
{
    static_cast<read_state *>(png_get_error_ptr(png))->message = message;
    png_longjmp(png, 1);
}

void ignore_warning(png_structp, png_const_charp) {}

// What libpng gives back: a palette index or red, green and blue for each
// pixel, and the palette's colours.
struct decoded_png {
    bool indexed = false;
    uint8_t pixels[pixel_count * 3];
    uint32_t palette[256];
    int palette_entries = 0;
};

// Nothing in here has a destructor: libpng's errors jump out of it.
bool decode_pixels(read_state &state, decoded_png &decoded)
{
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &state, fail, ignore_warning);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    if (info == nullptr) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        state.message = "out of memory for libpng";
        return false;
    }
    png_bytep rows[font_bitmap_height];
    // Errors in the libpng calls below land here. png and info are set before this point and not
    // changed until they are destroyed, so their values still hold after the jump.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_set_read_fn(png, &state, read_bytes);
    png_set_user_limits(png, font_bitmap_width, font_bitmap_height);
    png_set_chunk_malloc_max(png, largest_png_chunk);
    png_set_chunk_cache_max(png, 128);
    png_read_info(png, info);

    decoded.indexed = png_get_color_type(png, info) == PNG_COLOR_TYPE_PALETTE;
    if (decoded.indexed) {
        png_colorp palette = nullptr;
        int entries = 0;
        if (png_get_PLTE(png, info, &palette, &entries) == PNG_INFO_PLTE)
            for (int i = 0; i < entries && i < 256; ++i)
                decoded.palette[i] = pack_colour(palette[i].red, palette[i].green, palette[i].blue);
        decoded.palette_entries = entries;
        // Spreads 1-, 2- and 4-bit indexes to a byte each.
        png_set_packing(png);
    } else {
        // Whatever the depth and colour type, these leave 3 bytes a pixel: narrow grey widens to 8
        // bits, 16-bit samples scale down to 8, grey is copied to red, green and blue, and alpha
        // is dropped.
        png_set_expand(png);
        png_set_scale_16(png);
        png_set_gray_to_rgb(png);
        png_set_strip_alpha(png);
    }
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    const size_t pixel_size = decoded.indexed ? 1 : 3;
    // 800 bytes for indexes, 2400 for colours. The rows are laid end to end in pixels, so a longer
    // row would run into the next one and could leave the array.
    if (png_get_rowbytes(png, info) != font_bitmap_width * pixel_size)
        png_error(png, "libpng gives rows of an unexpected size");
    for (int row = 0; row < font_bitmap_height; ++row)
        rows[row] = decoded.pixels + row * font_bitmap_width * pixel_size;
    png_read_image(png, rows);
    // Reads on through IEND, so an error after the pixels fails the file as well.
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

} // namespace

bool is_png(const std::vector<uint8_t> &bytes)
{
    return bytes.size() >= signature_size && png_sig_cmp(bytes.data(), 0, signature_size) == 0;
}

bool decode_png_font(const std::vector<uint8_t> &bytes, font_bitmap &bitmap, std::string &error)
{
    if (bytes.size() < header_size) {
        error = "a PNG that ends inside its header";
        return false;
    }
    if (big_endian_at(bytes, signature_size) != 13 || memcmp(&bytes[signature_size + 4], "IHDR", 4) != 0) {
        error = "a PNG that doesn't start with its IHDR header";
        return false;
    }
    const uint32_t width = big_endian_at(bytes, signature_size + 8);
    const uint32_t height = big_endian_at(bytes, signature_size + 12);
    if (width != font_bitmap_width || height != font_bitmap_height) {
        error = "a PNG of " + std::to_string(width) + " x " + std::to_string(height) + " pixels, not " +
                std::to_string(font_bitmap_width) + " x " + std::to_string(font_bitmap_height);
        return false;
    }

    if (!chunks_within_the_file(bytes, error) || !image_data_ends_with_the_pixels(bytes, error))
        return false;

    read_state state{&bytes, 0, {}};
    auto decoded = std::make_unique<decoded_png>();
    if (!decode_pixels(state, *decoded)) {
        error = "a PNG libpng can't read: " + state.message;
        return false;
    }
    const colour_indexes indexes;
    for (int offset = 0; offset < pixel_count; ++offset) {
        if (decoded->indexed) {
            const uint8_t value = decoded->pixels[offset];
            bitmap[offset] = value;
            if (value < decoded->palette_entries &&
                !indexes.from_mapped(value, decoded->palette[value], offset, bitmap[offset], error))
                return false;
        } else {
            const uint8_t *rgb = &decoded->pixels[offset * 3];
            if (!indexes.from_colour(pack_colour(rgb[0], rgb[1], rgb[2]), offset, bitmap[offset], error))
                return false;
        }
    }
    return true;
}
