// What the page's script provides to the program's side (page_imports.js).
#pragma once

#include <stddef.h>
#include <stdint.h>

extern "C" {
// Hands control back to the browser until its next animation frame, and
// returns that frame's timestamp in milliseconds; -1 when the page ends the
// run instead.
double page_wait_for_animation_frame();
// Holds the run at a frame the page pauses at until it is continued: 0, or
// -1 when the page ends the run instead.
double page_wait_for_continue();
// Whether the page pauses at this frame (counted from 1).
int page_pauses_at(double frame);
// The display at that frame, width x height pixels, as runs of scan lines
// that show the same line: `runs` holds a (first line, line count, changed) triple for
// each, and `lines` one RGBA line of `width` pixels for each. Only the runs
// marked changed were drawn again since the last picture; the lines stay in
// place, holding the picture, until the next. In text mode the program's
// standard output shows over it.
void page_draw_picture(const uint8_t *lines, int width, int height, int text_mode, const int32_t *runs, int run_count,
               double frame);
// The program's standard output.
void page_write_output(const uint8_t *bytes, size_t count);
}
