// When the window shows each frame of the run, on a grid of times from the
// start (pacing_plan.h). Between frames the host sleeps; where the display's
// vsync can pace the run, the pacer wakes ahead of each refresh and lets the
// present wait for it. The pacer itself reads no clock, so any clock can
// drive it (monotonic_clock.h is the window's).
#pragma once

#include <stdint.h>

#include "frontends/common/vga_timing.h"

// What to do with the frame the program has just drawn.
struct frame_step {
    bool present;          // false: its time has passed, and it is dropped
    int64_t present_at_ns; // when to present it; at once if already past
};

class frame_pacer {
public:
    frame_pacer(frame_grid grid, bool follows_vsync) : grid_(grid), follows_vsync_(follows_vsync) {}

    // Frame 0 begins now.
    void start(int64_t now_ns);
    // The program has drawn the next frame.
    frame_step next_frame(int64_t now_ns);
    // The window moved to a display of another rate: the current frame keeps
    // its time, and the frames after it follow the new grid from there.
    void change_grid(frame_grid grid);
    // The run stands still (paused) from now until release: every frame
    // not yet begun is that much later, the run that much longer. A hold
    // while held changes nothing.
    void hold(int64_t now_ns);
    void release(int64_t now_ns);
    bool held() const { return held_; }
    // The host woke for the frame at began_ns and showed it (drawn before
    // the sleep), and the present returned at returned_ns. Without vsync, what that took is
    // how much earlier the next frames are begun, so that their presents
    // return on the grid. With vsync, a present that waited returned at a
    // refresh, which keeps the grid in step with the display.
    void presented(int64_t began_ns, int64_t returned_ns);

    int64_t frame() const { return frame_; }
    // When the current frame is due, counted from the start.
    int64_t due_from_start_ns() const { return due_ns(frame_) - started_ns_; }

private:
    int64_t due_ns(int64_t n) const { return origin_ns_ + grid_.start_ns(n); }
    int64_t present_lead_ns() const;
    void follow_vsync(int64_t began_ns, int64_t returned_ns);

    // The time the last few presents took, oldest overwritten first.
    static constexpr int presents_remembered = 15;
    int64_t present_ns_[presents_remembered] = {};
    int64_t presents_seen_ = 0;

    frame_grid grid_;
    bool follows_vsync_;
    int64_t started_ns_ = 0;
    int64_t origin_ns_ = 0; // when frame 0 began, as the display's refreshes place it
    int64_t frame_ = 0;     // the frame the program drew last
    bool held_ = false;
    int64_t held_since_ns_ = 0;
};
