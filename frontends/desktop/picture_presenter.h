// How a picture reaches the window: through the graphics hardware where
// there is some, else drawn on the CPU into the window's own pixels.
#pragma once

#include <SDL.h>

#include <memory>

#include "frontends/common/display_image.h"

class picture_presenter {
public:
    virtual ~picture_presenter() = default;

    // Shows the picture at 4:3, sharp pixels, letterboxed in black.
    virtual void show(const rgb_image &picture) = 0;

    // The window was resized, uncovered or switched to or from full screen.
    virtual void window_changed() {}
};

// The renderer scales on the GPU: nearest neighbour into a texture of whole
// multiples, then smoothed to the window. With vsync each present waits for
// the display's refresh. Takes the renderer over.
std::unique_ptr<picture_presenter> make_renderer_presenter(SDL_Renderer *renderer);

// Scales on the CPU into the window surface and sends only the rows that
// changed. The window must have no renderer.
std::unique_ptr<picture_presenter> make_surface_presenter(SDL_Window *window);
