// The refresh of mode 13h: a 25.175 MHz dot clock over 800 x 449 dots per
// frame, about 70.086 frames a second. Front ends that show or record the
// run in real time pace it by this, on a grid of frame times.
#pragma once

#include <stdint.h>

#include <numeric>

constexpr int64_t ns_per_second = 1'000'000'000;

constexpr int64_t vga_dot_clock_hz = 25'175'000;
constexpr int64_t vga_dots_per_line = 800;
constexpr int64_t vga_lines_per_frame = 449;
constexpr int64_t vga_dots_per_frame = vga_dots_per_line * vga_lines_per_frame;
constexpr double vga_frame_rate_hz = double(vga_dot_clock_hz) / vga_dots_per_frame;

// Frame n of a grid that has `frames` frames every `units` (nanoseconds,
// say), counted from frame 0 and rounded down; with `nearest`, rounded to
// the nearest. Computed from n, not by adding up a rounded period, so it
// never drifts.
constexpr int64_t grid_frame_start(int64_t n, int64_t frames, int64_t units, bool nearest = false)
{
    return n / frames * units + (n % frames * units * 2 + (nearest ? frames : 0)) / (frames * 2);
}

// A grid of frames, frames_per_cycle of them every cycle_ns.
struct frame_grid {
    int64_t frames_per_cycle;
    int64_t cycle_ns;

    constexpr int64_t start_ns(int64_t n) const { return grid_frame_start(n, frames_per_cycle, cycle_ns); }
    // A frame's length, to the nanosecond below.
    constexpr int64_t period_ns() const { return cycle_ns / frames_per_cycle; }
};

// The VGA's grid in units of 1 / units_per_second s: frame n starts
// n x 800 x 449 / 25 175 000 s after frame 0, a whole number of units every
// frames_per_cycle frames.
struct vga_cycle {
    int64_t frames_per_cycle;
    int64_t units;
};

constexpr vga_cycle vga_cycle_in(int64_t units_per_second)
{
    const int64_t common = std::gcd(vga_dots_per_frame * units_per_second, vga_dot_clock_hz);
    return {vga_dot_clock_hz / common, vga_dots_per_frame * units_per_second / common};
}

// In nanoseconds that is every 1007 frames (14.368 s).
constexpr int64_t vga_frames_per_cycle = vga_cycle_in(ns_per_second).frames_per_cycle;
constexpr int64_t vga_cycle_ns = vga_cycle_in(ns_per_second).units;

constexpr frame_grid vga_frame_grid()
{
    return {vga_frames_per_cycle, vga_cycle_ns};
}

// When frame n starts, counted from frame 0, in nanoseconds (rounded down).
constexpr int64_t vga_frame_start_ns(int64_t n)
{
    return vga_frame_grid().start_ns(n);
}

// The same in whole centiseconds and milliseconds, rounded to the nearest.
constexpr int64_t vga_frame_start_centiseconds(int64_t n)
{
    return grid_frame_start(n, vga_cycle_in(100).frames_per_cycle, vga_cycle_in(100).units, true);
}

constexpr int64_t vga_frame_start_milliseconds(int64_t n)
{
    return grid_frame_start(n, vga_cycle_in(1000).frames_per_cycle, vga_cycle_in(1000).units, true);
}
