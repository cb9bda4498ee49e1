/*
 * Chooses the frame grid and whether to ask for vsync from the wanted rate and the display's
 * refresh, in whole numbers.
 */
#include "frontends/desktop/pacing_plan.h"

bool refresh_is_vga_rate(int hz)
{
    // |hz - vga| <= vga / 200, with both sides times the VGA's cycle.
    const int64_t vga_frames = vga_frames_per_cycle * ns_per_second;
    const int64_t difference = hz * vga_cycle_ns - vga_frames;
    return hz > 0 && (difference < 0 ? -difference : difference) * 200 <= vga_frames;
}

pacing_plan plan_pacing(frame_rate rate, int display_hz)
{
    // An unknown refresh, 0, fails the rate test here: the grid stays the VGA's, without vsync.
    if (rate == frame_rate::vga)
        return {rate, vga_frame_grid(), refresh_is_vga_rate(display_hz), false};
    if (display_hz <= 0)
        return {rate, refresh_frame_grid(fallback_refresh_hz), false, true};
    return {rate, refresh_frame_grid(display_hz), true, false};
}
