// Input Status #1 (3DAh) and the frame clock behind its retrace bit.
//
// The host advances the clock once per displayed frame. The first read after
// a frame boundary sees the vertical retrace; every later read sees the
// display until the next boundary. So a program that polls for the bit makes
// exactly one pass per frame however fast the host runs it, and a host that
// falls behind by several frames still gives only one.
#pragma once

#include <stdint.h>

struct frame_clock {
    uint64_t frames;      // boundaries the host has let pass
    uint64_t frames_seen; // boundaries the program has seen as a retrace
};

void frame_clock_advance(frame_clock &clock);
bool frame_clock_retrace_pending(const frame_clock &clock);
// A read of 3DAh: the retrace and display-disabled bits set when a boundary
// is pending, which the read then consumes.
uint8_t input_status_read(frame_clock &clock);
