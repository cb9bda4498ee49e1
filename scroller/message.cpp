#include "scroller/message.h"

#include "platform/program_state.h"

// Three spaces, 56 characters of text, two spaces, the emblem glyph "O",
// nine spaces, and the end marker.
const uint8_t scroll_message[scroll_message_length + 2] =
    "   "
    "vga text scroller for ms dos, by the scroller team, 2026"
    "  O         "
    "\xFF";

const char character_set[] = "abcdefghijklmnopqrstuvwxyz 0123456789-:!()./\\,*+O";

PROGRAM_STATE const uint8_t *message_start;
PROGRAM_STATE uint16_t char_index;
PROGRAM_STATE uint16_t glyph_column;
PROGRAM_STATE uint16_t message_done;
