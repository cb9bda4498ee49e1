// The window's connection failing under it: the X server gone, or another
// client closing the connection or destroying the window (xdotool
// windowkill); the Wayland compositor gone, at any moment from SDL_Init on.
// Xlib's own handlers print several lines and exit with 1, the code of the
// font failure; SDL ends a run on Wayland as if asked to quit, and can wait
// for a compositor that is gone for ever. These say it in one line, on the
// user's standard error even while it is held, and exit with a code of
// their own.
#pragma once

#include <SDL.h>

constexpr int lost_display_exit_code = 5;

enum class display_server { x, wayland };

// "scroller: lost the window: the connection to the X server ended", once
// for the process whoever else calls it meanwhile, then _exit with
// lost_display_exit_code. Async-signal-safe, and safe from any thread.
[[noreturn]] void end_with_the_display_lost(display_server server);

// Before SDL_Init, so that SDL's own handler, which puts the screen mode
// back, runs first and hands on to this one. Does nothing for displays that
// are not X.
void exit_when_the_display_is_lost();

// Where SDL says quit because the window's Wayland connection failed, says
// so and exits; otherwise returns.
void exit_if_the_wayland_connection_failed(SDL_Window *window);
