// The window's X connection failing under it: the X server gone, or another
// client closing the connection or destroying the window (xdotool
// windowkill). Xlib's own handlers print several lines and exit with 1, the
// code of the font failure; these say it in one line and exit with a code
// of their own.
#pragma once

constexpr int lost_display_exit_code = 5;

// Before SDL_Init, so that SDL's own handler, which puts the screen mode
// back, runs first and hands on to this one. Does nothing for displays that
// are not X.
void exit_when_the_display_is_lost();
