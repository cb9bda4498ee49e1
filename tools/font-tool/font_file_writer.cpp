/*
 * Builds the bytes of an uncompressed 8-bit colour-mapped Targa from a font bitmap: an 18-byte
 * header, 256 colours of 3 bytes each, then the pixels unchanged. The order and width of the
 * pushes are the file layout, so a change to either moves the pixels away from font_bitmap_offset.
 */
#include "tools/font-tool/font_file.h"

#include "tools/font-tool/font_colour_map.h"
#include "tools/font-tool/targa_format.h"

namespace {

constexpr int colour_map_entry_bits = 24;

// 18 + 256 * 3 = 786 bytes come before the pixels.
static_assert(targa_header_size + colour_map_entries * colour_map_entry_bits / 8 == font_bitmap_offset,
              "the Targa header and colour map fill the bytes before the bitmap");
static_assert(font_bitmap_offset + font_bitmap_width * font_bitmap_height == font_file_size);

// Low byte first: 800 is 0x0320, written as 0x20, 0x03.
void put_word(std::vector<uint8_t> &bytes, uint16_t value)
{
    bytes.push_back(static_cast<uint8_t>(value & 0xFF));
    bytes.push_back(static_cast<uint8_t>(value >> 8));
}

} // namespace

std::vector<uint8_t> encode_font_file(const font_bitmap &bitmap)
{
    std::vector<uint8_t> bytes;
    bytes.reserve(font_file_size);
    bytes.push_back(0);             // no image ID
    bytes.push_back(1);             // a colour map follows
    bytes.push_back(targa_colour_mapped); // uncompressed
    put_word(bytes, 0);             // first colour map entry
    put_word(bytes, colour_map_entries);
    bytes.push_back(colour_map_entry_bits);
    put_word(bytes, 0); // x origin
    put_word(bytes, 0); // y origin
    put_word(bytes, font_bitmap_width);
    put_word(bytes, font_bitmap_height);
    bytes.push_back(8); // bits per pixel
    // Matches the bitmap's row order; with the bit clear a reader would turn the image upside
    // down.
    bytes.push_back(targa_top_row_first);

    const auto colours = scroller_colours();
    for (int entry = 0; entry < colour_map_entries; ++entry) {
        // Targa wants blue, green, red; the source has red first.
        bytes.push_back(colours[entry * 3 + 2]);
        bytes.push_back(colours[entry * 3 + 1]);
        bytes.push_back(colours[entry * 3]);
    }
    bytes.insert(bytes.end(), bitmap.begin(), bitmap.end());
    return bytes;
}
