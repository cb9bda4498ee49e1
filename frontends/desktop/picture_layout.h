// Where the picture goes in the window: a 4:3 screen, letterboxed, drawn
// with sharp pixels. Plain arithmetic, kept apart from SDL.
#pragma once

#include "platform/pc.h"

struct pixel_size {
    int width = 0;
    int height = 0;
};

struct pixel_rect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

constexpr pixel_size preferred_window_size{960, 720};

// No smaller than a window pixel to each of the frame buffer's columns, at 4:3.
constexpr pixel_size smallest_window_size{pc::screen_width, pc::screen_width * 3 / 4};

// 960 x 720, or the largest 4:3 size that fits in the usable part of the
// screen when that is smaller.
pixel_size initial_window_size(pixel_size usable);

// The largest 4:3 rectangle centred in the output; black bars fill the rest.
pixel_rect letterbox_4_3(pixel_size output);

// The size the picture is first enlarged to by whole multiples, nearest
// neighbour, before one smooth scaling to the shown size: on each axis the
// smallest multiple that is at least the shown size. Smoothing that down
// blends at most one shown pixel where two source pixels meet; smoothing up
// from a smaller multiple (400 lines to 720 rows from 400) would blend two.
pixel_size sharp_prescale_size(pixel_size picture, pixel_size scaled);
