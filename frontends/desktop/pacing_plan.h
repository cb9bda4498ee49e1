// How the window paces a run: on which grid of times frames are shown, the
// VGA's 70.086 a second or the display's own refresh, and whether the
// display's vsync can keep it there.
#pragma once

#include "frontends/common/vga_timing.h"

constexpr frame_grid refresh_frame_grid(int hz)
{
    return {hz, ns_per_second};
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
