/*
 * Turns a font bitmap into the bytes of a Targa file and back. Encoding writes an 18-byte header,
 * the 256 palette colours and the raw pixels, so its output has one size and layout. Decoding
 * reads the header first and, if it describes a colour-mapped image of the bitmap's size, unpacks
 * the pixels and puts them top row first, left to right. Bytes without such a header are accepted
 * on their length, and the pixels copied from a fixed offset. Pixel values serve as palette
 * indexes as they stand; the colours in the file's own map are skipped, not compared.
 */
#include "tools/font-tool/font_file.h"

#include <algorithm>

#include "tools/font-tool/font_colour_map.h"

namespace {

constexpr int targa_header_size = 18;
constexpr uint8_t colour_mapped = 1;            // image type
constexpr uint8_t colour_mapped_run_length = 9; // image type
constexpr uint8_t top_row_first = 0x20;         // image descriptor bit 5
constexpr uint8_t right_to_left = 0x10;         // image descriptor bit 4
constexpr int colour_map_entry_bits = 24;

// 18 + 256 * 24 / 8 = 786, the offset decode_font_file copies from when it goes by a file's
// length.
static_assert(targa_header_size + colour_map_entries * colour_map_entry_bits / 8 == font_bitmap_offset,
              "the Targa header and colour map fill the bytes before the bitmap");
static_assert(font_bitmap_offset + font_bitmap_width * font_bitmap_height == font_file_size);

void put_word(std::vector<uint8_t> &bytes, uint16_t value)
{
    bytes.push_back(static_cast<uint8_t>(value & 0xFF));
    bytes.push_back(static_cast<uint8_t>(value >> 8));
}

// Low byte first, as put_word writes it; offset + 1 has to lie inside the bytes.
uint16_t word_at(const std::vector<uint8_t> &bytes, size_t offset)
{
    return static_cast<uint16_t>(bytes[offset] | bytes[offset + 1] << 8);
}

struct targa_header {
    uint8_t id_length;
    uint8_t colour_map_type;
    uint8_t image_type;
    uint16_t colour_map_length;
    uint8_t colour_map_entry_bits;
    uint16_t width;
    uint16_t height;
    uint8_t pixel_bits;
    uint8_t descriptor;
};

// Picks the fields from their fixed Targa offsets, so it needs at least 18 bytes, which
// decode_font_file checks before the call. The first colour map entry (bytes 3 and 4) and the
// origin (8 to 11) are passed over.
targa_header header_of(const std::vector<uint8_t> &bytes)
{
    return {bytes[0], bytes[1], bytes[2], word_at(bytes, 5), bytes[7], word_at(bytes, 12), word_at(bytes, 14),
            bytes[16], bytes[17]};
}

bool is_font_sized_targa(const targa_header &header)
{
    return header.colour_map_type == 1 &&
           (header.image_type == colour_mapped || header.image_type == colour_mapped_run_length) &&
           header.pixel_bits == 8 && header.width == font_bitmap_width && header.height == font_bitmap_height;
}

// Run-length packets: a count byte (bit 7 set: one pixel repeated, else that
// many literal pixels; the low 7 bits hold the count less one).
bool unpack_run_lengths(const std::vector<uint8_t> &bytes, size_t at, std::vector<uint8_t> &pixels)
{
    const size_t wanted = pixels.size();
    size_t filled = 0;
    while (filled < wanted) {
        if (at >= bytes.size())
            return false;
        const uint8_t packet = bytes[at++];
        const size_t count = (packet & 0x7F) + 1u;
        // This bound and the next are tested before the copy: a packet may neither fill more than
        // the image has left nor take more bytes than the file has. 0x83 is one byte repeated 4
        // times, 0x03 is 4 literal bytes.
        if (filled + count > wanted)
            return false;
        const bool repeated = (packet & 0x80) != 0;
        const size_t supplied = repeated ? 1 : count;
        if (at + supplied > bytes.size())
            return false;
        for (size_t i = 0; i < count; ++i)
            pixels[filled++] = bytes[at + (repeated ? 0 : i)];
        at += supplied;
    }
    return true;
}

bool decode_targa(const std::vector<uint8_t> &bytes, const targa_header &header, font_bitmap &bitmap,
                  std::string &error)
{
    // Entry sizes round up to whole bytes, so a 15-bit entry takes 2. A map of 256 24-bit entries
    // takes 768, which with no ID puts the pixels at 786.
    const size_t colour_map_bytes = header.colour_map_length * ((header.colour_map_entry_bits + 7u) / 8u);
    const size_t pixels_at = targa_header_size + header.id_length + colour_map_bytes;
    // Unpacked apart from the bitmap, which is thus untouched when decoding fails.
    std::vector<uint8_t> pixels(bitmap.size());
    if (header.image_type == colour_mapped_run_length) {
        if (!unpack_run_lengths(bytes, pixels_at, pixels)) {
            error = "its run-length encoded pixels are cut short or overrun the image";
            return false;
        }
    } else {
        if (pixels_at + pixels.size() > bytes.size()) {
            error = "it ends before its last pixel";
            return false;
        }
        std::copy_n(bytes.begin() + static_cast<long>(pixels_at), pixels.size(), pixels.begin());
    }

    // With bit 5 clear the bottom row is stored first, so row 0 is taken from stored row 19.
    const bool flip_rows = (header.descriptor & top_row_first) == 0;
    const bool flip_columns = (header.descriptor & right_to_left) != 0;
    for (int row = 0; row < font_bitmap_height; ++row)
        for (int column = 0; column < font_bitmap_width; ++column) {
            const int from_row = flip_rows ? font_bitmap_height - 1 - row : row;
            const int from_column = flip_columns ? font_bitmap_width - 1 - column : column;
            bitmap[row * font_bitmap_width + column] = pixels[from_row * font_bitmap_width + from_column];
        }
    return true;
}

} // namespace

std::vector<uint8_t> encode_font_file(const font_bitmap &bitmap)
{
    std::vector<uint8_t> bytes;
    bytes.reserve(font_file_size);
    bytes.push_back(0);             // no image ID
    bytes.push_back(1);             // a colour map follows
    bytes.push_back(colour_mapped); // uncompressed
    put_word(bytes, 0);             // first colour map entry
    put_word(bytes, colour_map_entries);
    bytes.push_back(colour_map_entry_bits);
    put_word(bytes, 0); // x origin
    put_word(bytes, 0); // y origin
    put_word(bytes, font_bitmap_width);
    put_word(bytes, font_bitmap_height);
    bytes.push_back(8); // bits per pixel
    bytes.push_back(top_row_first);

    const auto colours = scroller_colours();
    for (int entry = 0; entry < colour_map_entries; ++entry) {
        // Targa stores blue, green, red, while scroller_colours gives red first.
        bytes.push_back(colours[entry * 3 + 2]);
        bytes.push_back(colours[entry * 3 + 1]);
        bytes.push_back(colours[entry * 3]);
    }
    bytes.insert(bytes.end(), bitmap.begin(), bitmap.end());
    return bytes;
}

bool decode_font_file(const std::vector<uint8_t> &bytes, font_bitmap &bitmap, std::string &error)
{
    if (bytes.size() >= targa_header_size) {
        const targa_header header = header_of(bytes);
        // Once the header fits, a decoding failure is final, even for a file of font_file_size
        // bytes; the length test below serves files whose header doesn't fit.
        if (is_font_sized_targa(header)) {
            if (!decode_targa(bytes, header, bitmap, error)) {
                error = "an 800 x 20 colour-mapped Targa, but " + error;
                return false;
            }
            return true;
        }
    }
    if (bytes.size() == font_file_size) {
        std::copy_n(bytes.begin() + font_bitmap_offset, bitmap.size(), bitmap.begin());
        return true;
    }
    error = "neither an 800 x 20 8-bit colour-mapped Targa nor a file of " + std::to_string(font_file_size) +
            " bytes (it has " + std::to_string(bytes.size()) + ")";
    return false;
}
