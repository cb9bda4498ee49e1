// The refresh of mode 13h: a 25.175 MHz dot clock over 800 x 449 dots per
// frame, about 70.086 frames a second. Front ends that show or record the
// run in real time pace it by this.
#pragma once

#include <stdint.h>

// 800 x 449 / 25 175 000 s reduces to exactly 1007 frames in 14.368 s.
constexpr int64_t vga_frames_per_cycle = 1007;
constexpr int64_t vga_cycle_ns = 14'368'000'000;

// When frame n starts, counted from frame 0, in nanoseconds (rounded down).
// Computed from n, not by adding up a rounded period, so it never drifts.
constexpr int64_t vga_frame_start_ns(int64_t n)
{
    return n / vga_frames_per_cycle * vga_cycle_ns + n % vga_frames_per_cycle * vga_cycle_ns / vga_frames_per_cycle;
}

// The same in whole centiseconds, rounded to the nearest: n x 1436.8 / 1007.
constexpr int64_t vga_frame_start_centiseconds(int64_t n)
{
    return (n * 14'368 * 2 + 10'070) / (10'070 * 2);
}

// The same in whole milliseconds, rounded to the nearest: n x 14 368 / 1007.
constexpr int64_t vga_frame_start_milliseconds(int64_t n)
{
    return (n * (vga_cycle_ns / 1'000'000) * 2 + vga_frames_per_cycle) / (vga_frames_per_cycle * 2);
}
