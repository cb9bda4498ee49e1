// Which window system an SDL window is on, and its handles there: the one
// place the presenters (and the lost window's check) ask SDL for them.
#pragma once

#include <SDL.h>

struct _XDisplay;
struct wl_display;
struct wl_surface;

struct x11_window_handles {
    _XDisplay *display = nullptr; // SDL's connection
    unsigned long window = 0;     // Xlib's Window
};

struct wayland_window_handles {
    wl_display *display = nullptr; // SDL's connection
    wl_surface *surface = nullptr;
};

// False where the window is not on an X server.
bool x11_window_of(SDL_Window *window, x11_window_handles &handles);
// False where the window is not on a Wayland compositor.
bool wayland_window_of(SDL_Window *window, wayland_window_handles &handles);

// On an X screen of 8 bits a pixel or fewer, SDL takes a DirectColor visual
// where the screen has one, with a colour map of its own that nothing
// installs without a window manager: the screen's own visual's id where the
// window should be made on it instead, 0 where the window is right as it is.
unsigned long x11_screen_visual_instead(SDL_Window *window);
