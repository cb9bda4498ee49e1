// The renderer: one glyph column of the text a frame, drawn at the right
// edge of the scroll band.
#pragma once

// Draws the current glyph column into columns 316 to 319 of the scroll band
// and moves the cursor on. At the end marker it sets message_done instead; a
// character with no glyph ends the process with return code 19.
void draw_next_column();
