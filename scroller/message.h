// The built-in text, the characters the font has glyphs for, and the cursor
// that walks the text one glyph column at a time (scroller/renderer.h).
#pragma once

#include <stdint.h>

constexpr uint8_t end_of_message = 0xFF;
constexpr uint16_t scroll_message_length = 71; // characters before the end marker
constexpr uint8_t bad_character_return_code = 0x13;

// The text and its end marker (the compiler adds a NUL that is never read).
extern const uint8_t scroll_message[scroll_message_length + 2];
// Glyph k shows character_set[k]; the NUL after the last ends the search.
extern const char character_set[];

extern const uint8_t *message_start; // where the text to show begins
extern uint16_t char_index;          // current character, from message_start
extern uint16_t glyph_column;        // column of it drawn next, 0 to 15
extern uint16_t message_done;        // 1 once the end marker is met
