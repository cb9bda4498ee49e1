/*
 * Takes the font bitmap out of a Targa image or, failing that, out of a file of the right length.
 * The header decides the path: an 800 x 20 image has its pixels unpacked and put in top-down,
 * left-to-right order, then turned into palette indexes with the help of colour_indexes, either
 * from their own colours or through the file's colour map. When the header doesn't fit or the
 * image fails to decode, a file of exactly font_file_size bytes is still read raw from
 * font_bitmap_offset. Failures come back as false with a message in error.
 */
#include "tools/font-tool/font_file.h"

#include <algorithm>

#include "tools/font-tool/colour_indexes.h"
#include "tools/font-tool/targa_format.h"

namespace {

constexpr int pixel_count = font_bitmap_width * font_bitmap_height;

uint16_t word_at(const std::vector<uint8_t> &bytes, size_t offset)
{
    return static_cast<uint16_t>(bytes[offset] | bytes[offset + 1] << 8);
}

struct targa_header {
    uint8_t id_length;
    uint8_t colour_map_type;
    uint8_t image_type;
    uint16_t colour_map_first;
    uint16_t colour_map_length;
    uint8_t colour_map_entry_bits;
    uint16_t width;
    uint16_t height;
    uint8_t pixel_bits;
    uint8_t descriptor;
};

// Needs 18 bytes, which the caller checks; the two origin words at bytes 8 to 11 are left out.
targa_header header_of(const std::vector<uint8_t> &bytes)
{
    return {bytes[0],          bytes[1],           bytes[2],           word_at(bytes, 3), word_at(bytes, 5),
            bytes[7],          word_at(bytes, 12), word_at(bytes, 14), bytes[16],         bytes[17]};
}

bool is_colour_mapped(const targa_header &header)
{
    return header.image_type == targa_colour_mapped || header.image_type == targa_colour_mapped_run_length;
}

bool is_run_length_encoded(const targa_header &header)
{
    return header.image_type == targa_colour_mapped_run_length || header.image_type == targa_true_colour_run_length;
}

// What a paint program may save the font as: 800 x 20, either 8-bit
// indexes into a colour map or 24- or 32-bit colours.
bool is_font_sized_targa(const targa_header &header)
{
    if (header.width != font_bitmap_width || header.height != font_bitmap_height)
        return false;
    // A true-colour file may carry a colour map too. Its entry size has to be a known one, since
    // the map's length tells where the pixels begin.
    const uint8_t entry_bits = header.colour_map_entry_bits;
    if (header.colour_map_type == 1 && entry_bits != 15 && entry_bits != 16 && entry_bits != 24 && entry_bits != 32)
        return false;
    if (is_colour_mapped(header))
        return header.colour_map_type == 1 && header.pixel_bits == 8;
    const bool true_colour =
        header.image_type == targa_true_colour || header.image_type == targa_true_colour_run_length;
    return true_colour && (header.pixel_bits == 24 || header.pixel_bits == 32);
}

// Run-length packets: a count byte (bit 7 set: one pixel repeated, else that
// many literal pixels; the low 7 bits hold the count less one).
bool unpack_run_lengths(const std::vector<uint8_t> &bytes, size_t at, size_t pixel_size, std::vector<uint8_t> &pixels)
{
    size_t filled = 0;
    while (filled < pixels.size()) {
        if (at >= bytes.size())
            return false;
        const uint8_t packet = bytes[at++];
        const size_t count = (packet & 0x7Fu) + 1u;
        const bool repeated = (packet & 0x80) != 0;
        // The bytes a packet takes from the file, as against the count * pixel_size it fills. With
        // 3-byte pixels 0x82 takes 3 bytes and fills 9, i % pixel_size going round blue, green and
        // red; 0x02 takes 9 and fills 9.
        const size_t supplied = (repeated ? 1 : count) * pixel_size;
        // Tested before the copy, so that neither vector is used past its end.
        if (filled + count * pixel_size > pixels.size() || at + supplied > bytes.size())
            return false;
        for (size_t i = 0; i < count * pixel_size; ++i)
            pixels[filled + i] = bytes[at + (repeated ? i % pixel_size : i)];
        filled += count * pixel_size;
        at += supplied;
    }
    return true;
}

// The pixels as stored, pixel_size bytes each, put top row first, left to
// right.
bool read_pixels(const std::vector<uint8_t> &bytes, const targa_header &header, size_t at, size_t pixel_size,
                 std::vector<uint8_t> &pixels, std::string &error)
{
    std::vector<uint8_t> stored(pixel_count * pixel_size);
    if (is_run_length_encoded(header)) {
        if (!unpack_run_lengths(bytes, at, pixel_size, stored)) {
            error = "its run-length encoded pixels are cut short or overrun the image";
            return false;
        }
    } else {
        if (at + stored.size() > bytes.size()) {
            error = "it ends before its last pixel";
            return false;
        }
        std::copy_n(bytes.begin() + static_cast<long>(at), stored.size(), stored.begin());
    }

    // With the bit clear the file starts at the bottom, so row 0 comes from stored row 19. Whole
    // pixels are moved, the bytes inside each staying in order.
    const bool flip_rows = (header.descriptor & targa_top_row_first) == 0;
    const bool flip_columns = (header.descriptor & targa_right_to_left) != 0;
    pixels.resize(stored.size());
    for (int row = 0; row < font_bitmap_height; ++row)
        for (int column = 0; column < font_bitmap_width; ++column) {
            const int from_row = flip_rows ? font_bitmap_height - 1 - row : row;
            const int from_column = flip_columns ? font_bitmap_width - 1 - column : column;
            std::copy_n(stored.begin() + static_cast<long>((from_row * font_bitmap_width + from_column) * pixel_size),
                        pixel_size, pixels.begin() + static_cast<long>((row * font_bitmap_width + column) * pixel_size));
        }
    return true;
}

// For 24- and 32-bit pixels; the fourth byte of a 32-bit one is not looked at. Stops at the first
// colour that from_colour turns down.
bool indexes_from_colours(const std::vector<uint8_t> &pixels, size_t pixel_size, font_bitmap &bitmap,
                          std::string &error)
{
    const colour_indexes indexes;
    for (int offset = 0; offset < pixel_count; ++offset) {
        const uint8_t *bgr = &pixels[offset * pixel_size];
        if (!indexes.from_colour(pack_colour(bgr[2], bgr[1], bgr[0]), offset, bitmap[offset], error))
            return false;
    }
    return true;
}

// Each index through the file's colour map, where it has one this can read.
bool indexes_through_colour_map(const std::vector<uint8_t> &bytes, const targa_header &header, size_t map_at,
                                const std::vector<uint8_t> &pixels, font_bitmap &bitmap, std::string &error)
{
    const size_t entry_size = (header.colour_map_entry_bits + 7u) / 8u;
    // Entries of 15 or 16 bits take 2 bytes and aren't compared; pixels using such a map keep
    // their stored index.
    const bool comparable = entry_size == 3 || entry_size == 4;
    const colour_indexes indexes;
    for (int offset = 0; offset < pixel_count; ++offset) {
        const uint8_t value = pixels[offset];
        bitmap[offset] = value;
        // The map may start at an entry other than 0. With first 16 and length 32, value 20 is
        // entry 4, while 5 gives -11 and 60 gives 44, both outside the map, so those two indexes
        // stay as they are.
        const int entry = value - header.colour_map_first;
        if (!comparable || entry < 0 || entry >= header.colour_map_length)
            continue;
        // Inside the file, because decode_targa has checked that the whole map is.
        const uint8_t *bgr = &bytes[map_at + entry * entry_size];
        if (!indexes.from_mapped(value, pack_colour(bgr[2], bgr[1], bgr[0]), offset, bitmap[offset], error))
            return false;
    }
    return true;
}

bool decode_targa(const std::vector<uint8_t> &bytes, const targa_header &header, font_bitmap &bitmap,
                  std::string &error)
{
    const size_t map_at = targa_header_size + header.id_length;
    // When the type isn't 1 the length and entry size are ignored, and the pixels follow the ID
    // directly.
    const size_t map_size =
        header.colour_map_type == 1 ? header.colour_map_length * ((header.colour_map_entry_bits + 7u) / 8u) : 0;
    if (map_at + map_size > bytes.size()) {
        error = "it ends inside its colour map";
        return false;
    }
    const size_t pixel_size = header.pixel_bits / 8u;
    std::vector<uint8_t> pixels;
    if (!read_pixels(bytes, header, map_at + map_size, pixel_size, pixels, error))
        return false;
    if (is_colour_mapped(header))
        return indexes_through_colour_map(bytes, header, map_at, pixels, bitmap, error);
    return indexes_from_colours(pixels, pixel_size, bitmap, error);
}

} // namespace

bool decode_font_file(const std::vector<uint8_t> &bytes, font_bitmap &bitmap, std::string &error)
{
    if (bytes.size() >= targa_header_size) {
        const targa_header header = header_of(bytes);
        if (is_font_sized_targa(header)) {
            if (decode_targa(bytes, header, bitmap, error))
                return true;
            // The program reads its bitmap whatever the header says.
            if (bytes.size() != font_file_size)
                return false;
        }
    }
    if (bytes.size() == font_file_size) {
        // Overwrites the whole bitmap, including what a failed decode_targa put there. error may
        // still hold that failure's message, so it has a meaning when false is returned.
        std::copy_n(bytes.begin() + font_bitmap_offset, bitmap.size(), bitmap.begin());
        return true;
    }
    error = "neither an 800 x 20 Targa (8-bit colour-mapped, or 24- or 32-bit colour) nor a file of " +
            std::to_string(font_file_size) + " bytes (it has " + std::to_string(bytes.size()) + ")";
    return false;
}
