// The picture through the Wayland compositor's shared memory: the CPU
// scales the rows that changed into a buffer the compositor reads as it
// is, and tells it only those rows. Between two buffers, one written while
// the compositor may still read the other, a buffer taken up again first
// gets the rows it missed from the one shown last.
#pragma once

#include <SDL.h>

#include <memory>

#include "frontends/desktop/picture_presenter.h"

// Null where the window is not on a Wayland compositor, or the compositor
// shares no memory. Paced, each present first waits for the compositor to
// say it is time for the next frame (its frame callback), as a present
// with vsync waits for the display.
std::unique_ptr<picture_presenter> open_wayland_presenter(SDL_Window *window, bool paced);
