// The refresh of mode 13h: a 25.175 MHz dot clock over 800 x 449 dots per
// frame, about 70.086 frames a second. Front ends that show or record the
// run in real time pace it by this.
#pragma once

#include <stdint.h>

#include <numeric>

constexpr int64_t vga_dot_clock_hz = 25'175'000;
constexpr int64_t vga_dots_per_line = 800;
constexpr int64_t vga_lines_per_frame = 449;
constexpr int64_t vga_dots_per_frame = vga_dots_per_line * vga_lines_per_frame;
constexpr double vga_frame_rate_hz = double(vga_dot_clock_hz) / vga_dots_per_frame;

// Frame n starts n x 800 x 449 / 25 175 000 s after frame 0. That is a whole
// number of nanoseconds every 1007 frames (14.368 s): the cycle.
constexpr int64_t vga_frames_per_cycle =
    vga_dot_clock_hz / std::gcd(vga_dots_per_frame * 1'000'000'000, vga_dot_clock_hz);
constexpr int64_t vga_cycle_ns = vga_frames_per_cycle * vga_dots_per_frame * 1'000'000'000 / vga_dot_clock_hz;

// When frame n starts, counted from frame 0, in nanoseconds (rounded down).
// Computed from n, not by adding up a rounded period, so it never drifts.
constexpr int64_t vga_frame_start_ns(int64_t n)
{
    return n / vga_frames_per_cycle * vga_cycle_ns + n % vga_frames_per_cycle * vga_cycle_ns / vga_frames_per_cycle;
}

// The same in whole centiseconds, rounded to the nearest:
// n x 800 x 449 x 100 / 25 175 000, the fraction in lowest terms.
constexpr int64_t vga_frame_start_centiseconds(int64_t n)
{
    constexpr int64_t common = std::gcd(vga_dots_per_frame * 100, vga_dot_clock_hz);
    constexpr int64_t numerator = vga_dots_per_frame * 100 / common;
    constexpr int64_t denominator = vga_dot_clock_hz / common;
    return (n * numerator * 2 + denominator) / (denominator * 2);
}

// The same in whole milliseconds, rounded to the nearest:
// n x 800 x 449 x 1000 / 25 175 000, the fraction in lowest terms.
constexpr int64_t vga_frame_start_milliseconds(int64_t n)
{
    constexpr int64_t common = std::gcd(vga_dots_per_frame * 1000, vga_dot_clock_hz);
    constexpr int64_t numerator = vga_dots_per_frame * 1000 / common;
    constexpr int64_t denominator = vga_dot_clock_hz / common;
    return (n * numerator * 2 + denominator) / (denominator * 2);
}
