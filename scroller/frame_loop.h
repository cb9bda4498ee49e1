// The main loop: one glyph column and one band shift per displayed frame.
#pragma once

#include <stdint.h>

#include "scroller/message.h"
#include "shell/font_loader.h"

// A whole run waits for the retrace once per glyph column of the text; the
// pass that meets the end marker returns without waiting.
constexpr uint16_t full_run_retraces = scroll_message_length * glyph_size;

// Returns when the message has ended or Ctrl and Alt are held together.
void run_scroller();

// Moves the scroll band 4 pixels left; columns 316 to 319 keep what they held.
void shift_band();
