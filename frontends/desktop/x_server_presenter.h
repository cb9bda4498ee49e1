// The picture through the X server's own drawing: the CPU scales each row
// that changed once, wherever it is repeated down the window, and the X
// server repeats it. A frame-buffer row of the scroller's picture spans 17
// scan lines, some 30 rows of the window: the process hands over one row
// of every 30, and the server's copies are its graphics hardware's work
// where it has any.
#pragma once

#include <SDL.h>

#include <memory>
#include <string>

#include "frontends/desktop/picture_presenter.h"

// Null where the window is not on an X server, or where its visual is not
// one of 8-, 16- or 32-bit pixels of true colour, or 8-bit pixels through a
// colour map (PseudoColor, StaticColor): then refusal names the visual.
std::unique_ptr<picture_presenter> open_x_server_presenter(SDL_Window *window, std::string &refusal);
