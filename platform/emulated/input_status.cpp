/*
 * Turns any backlog of frames into one retrace: with frames 5 and frames_seen 2, one read returns
 * both bits, the next 0.
 */
#include "platform/emulated/input_status.h"

#include "platform/pc.h"

void frame_clock_advance(frame_clock &clock)
{
    ++clock.frames;
}

bool frame_clock_retrace_pending(const frame_clock &clock)
{
    return clock.frames_seen < clock.frames;
}

uint8_t input_status_read(frame_clock &clock)
{
    if (!frame_clock_retrace_pending(clock))
        return 0;
    clock.frames_seen = clock.frames;
    return pc::vertical_retrace_bit | pc::display_disabled_bit;
}
