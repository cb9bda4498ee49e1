// How much room a Wayland compositor has for a new window, where it says:
// a desktop's panels take part of the output, which SDL's usable bounds on
// Wayland don't leave out.
#pragma once

#include <optional>

#include "frontends/desktop/picture_layout.h"

// Asked on a connection of its own, with a window that is never shown:
// xdg-shell's configure bounds (version 4 on), or else the size of the
// first configure of a window asked to be maximized; none where the
// compositor leaves the size to the window or can't be reached.
std::optional<pixel_size> wayland_room_for_a_window();
