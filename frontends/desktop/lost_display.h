// The window's connection failing under it: the X server gone, or another
// client closing the connection or destroying the window (xdotool
// windowkill); the Wayland compositor gone. Xlib's own handlers print
// several lines and exit with 1, the code of the font failure, and SDL ends
// a run on Wayland as if asked to quit; these say it in one line and exit
// with a code of their own.
#pragma once

#include <SDL.h>

constexpr int lost_display_exit_code = 5;

// Before SDL_Init, so that SDL's own handler, which puts the screen mode
// back, runs first and hands on to this one. Does nothing for displays that
// are not X.
void exit_when_the_display_is_lost();

// Where SDL says quit because the window's Wayland connection failed, says
// so and exits; otherwise returns.
void exit_if_the_wayland_connection_failed(SDL_Window *window);
