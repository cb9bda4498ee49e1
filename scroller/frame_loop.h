// The main loop: one glyph column and one band shift per displayed frame.
#pragma once

// Returns when the message has ended or Ctrl and Alt are held together.
void run_scroller();

// Moves the scroll band 4 pixels left; columns 316 to 319 keep what they held.
void shift_band();
