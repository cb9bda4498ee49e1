// The picture in the window's own pixels as the windowing system gives
// them (X11's shared memory, say): the CPU scales the rows that changed
// into them, every row written, and sends only those.
#pragma once

#include <SDL.h>

#include <memory>

#include "frontends/desktop/picture_presenter.h"

// Null where the system has no pixels of the window's own to give: SDL
// would put a renderer behind them, and that is a renderer's job.
std::unique_ptr<picture_presenter> open_window_surface_presenter(SDL_Window *window);
