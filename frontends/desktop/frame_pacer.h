// When the window shows each frame of the run. Frames keep a grid of times
// from the start: the VGA's 70.086 a second, or the display's own refresh.
// Between frames the host sleeps on the monotonic clock; where the display's
// vsync can pace the run, the pacer wakes ahead of each refresh and lets the
// present wait for it. The pacer itself reads no clock, so any clock can
// drive it.
#pragma once

#include <stdint.h>

#include "frontends/common/vga_timing.h"

// Frame n begins n x cycle_ns / frames_per_cycle after frame 0, computed
// from n rather than by adding up a rounded period, so it never drifts.
struct frame_grid {
    int64_t frames_per_cycle;
    int64_t cycle_ns;

    int64_t start_ns(int64_t n) const
    {
        return n / frames_per_cycle * cycle_ns + n % frames_per_cycle * cycle_ns / frames_per_cycle;
    }
    // A frame's length, to the nanosecond below.
    int64_t period_ns() const { return cycle_ns / frames_per_cycle; }
};

constexpr frame_grid vga_frame_grid()
{
    return {vga_frames_per_cycle, vga_cycle_ns};
}

constexpr frame_grid refresh_frame_grid(int hz)
{
    return {hz, 1'000'000'000};
}

enum class frame_rate {
    vga,     // the true speed, whatever the display
    display, // one program frame per refresh of the display: smooth, at a changed speed
};

// What `display` goes by when the display's refresh can't be learned.
constexpr int fallback_refresh_hz = 60;

// A refresh this near the VGA's (within 0.5 %) lets the display's vsync pace
// a run at the VGA's rate. SDL gives whole hertz: only 70 is near enough.
bool refresh_is_vga_rate(int hz);

struct pacing_plan {
    frame_rate rate;
    frame_grid grid;
    bool vsync_wanted; // the display's vsync can pace the run, where the renderer has one
    bool rate_unknown; // `display` chosen, but no refresh rate to go by: 60 Hz
};

// display_hz is the refresh of the window's display, 0 where unknown.
pacing_plan plan_pacing(frame_rate rate, int display_hz);

// After a stall (a suspended machine, a busy host), the frames whose time
// has passed are run but not shown, and this many at most are shown late
// before the run is back on its grid.
constexpr int frames_shown_late_after_a_stall = 1;

// What to do with the frame the program has just drawn.
struct frame_step {
    bool show;          // false: its time has passed, and it is dropped
    int64_t show_at_ns; // when to present it; at once if already past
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
    // The host woke for the frame at began_ns, drew and presented it, and
    // the present returned at returned_ns. Without vsync, what that took is
    // how much earlier the next frames are begun, so that their presents
    // return on the grid. With vsync, a present that waited returned at a
    // refresh, which keeps the grid in step with the display.
    void shown(int64_t began_ns, int64_t returned_ns);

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

// The monotonic clock, and a sleep on it that never ends early.
int64_t monotonic_now_ns();
void sleep_until_ns(int64_t when_ns);
