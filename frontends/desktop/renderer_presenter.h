// The picture through an SDL renderer: the GPU scales, where there is one,
// and only a renderer can wait for the display's vsync.
#pragma once

#include <SDL.h>

#include <memory>

#include "frontends/desktop/picture_presenter.h"

struct renderer_terms {
    bool named;        // SDL_RENDER_DRIVER names it: the user's choice, taken as it comes
    bool want_vsync;   // presents should wait for the display's refresh
    bool last_resort;  // nothing else is left to show the picture with
};

// Null where SDL makes no renderer for the window, or where one was wanted
// for its vsync, can't wait for the display, and something else is left.
// vsync says whether presents wait for the display.
std::unique_ptr<picture_presenter> open_renderer_presenter(SDL_Window *window, const renderer_terms &terms,
                                                           bool &vsync);
