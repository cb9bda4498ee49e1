#include "scroller/renderer.h"

#include "platform/pc.h"
#include "scroller/band.h"
#include "scroller/message.h"
#include "shell/font_loader.h"

namespace {

// The glyph number of c; no match ends the process. The NUL test comes
// first, so a 00h in the text never matches the terminator.
uint16_t glyph_number_of(uint8_t c)
{
    for (uint16_t k = 0;; ++k) {
        const char entry = character_set[k];
        if (entry == 0)
            terminate(bad_character_return_code);
        if (static_cast<uint8_t>(entry) == c)
            return k;
    }
}

} // namespace

void draw_next_column()
{
    const uint8_t c = message_start[char_index];
    if (c == end_of_message) {
        message_done = 1;
        return;
    }
    // Looked up afresh for every column, the program's defined way: at most 49
    // compares, and no table to build or keep.
    const uint16_t glyph = glyph_number_of(c);

    uint16_t source = font_bitmap_offset + glyph_size * glyph + glyph_column;
    uint16_t destination = band_first_row * pc::screen_width + band_entry_column;
    for (uint16_t row = 0; row < glyph_size; ++row) {
        const uint8_t pixel = font_buffer[source];
        for (uint16_t x = 0; x < band_step; ++x)
            frame_buffer_store(destination + x, pixel);
        source += font_row_stride;
        destination += pc::screen_width;
    }

    glyph_column = (glyph_column + 1) & (glyph_size - 1);
    if (glyph_column == 0)
        ++char_index;
}
