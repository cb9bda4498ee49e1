// One frame per VGA refresh, on the monotonic clock: the host sleeps until
// each frame is due, never spins.
#pragma once

#include <stdint.h>

struct frame_schedule {
    int64_t origin_ns = 0; // when frame 0 began
    int64_t frame = 0;     // the frame begun last
};

// Frames this far behind are given up rather than run through at once.
constexpr int64_t frames_late_before_restart = 3;

// Moves the schedule to the next frame and returns when that frame is due.
// A host that fell behind (a suspended machine, a window being dragged)
// starts the schedule afresh from now instead of rushing the frames it
// missed, so the picture never runs fast.
int64_t advance_frame_schedule(frame_schedule &schedule, int64_t now_ns);

class frame_pacer {
public:
    // Where the display's vsync paces the presents, the pacer only wakes
    // ahead of it: early_ns before each frame is due. It still keeps the
    // average rate if vsync turns out not to block.
    explicit frame_pacer(int64_t early_ns = 0) : early_ns_(early_ns) {}

    // Frame 0 begins now.
    void start();
    // Sleeps until the next frame is due.
    void wait_for_next_frame();

private:
    int64_t early_ns_;
    frame_schedule schedule_;
};

int64_t monotonic_now_ns();
