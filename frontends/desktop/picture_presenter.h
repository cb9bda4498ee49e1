// One way for the picture to reach the window (see presenter_kind).
#pragma once

#include "platform/emulated/machine.h"

class picture_presenter {
public:
    virtual ~picture_presenter() = default;
    // Shows the snapshot at 4:3, sharp pixels, letterboxed in black.
    virtual void present(const display_snapshot &display) = 0;
    // The window was resized, uncovered or switched to or from full screen.
    virtual void window_changed() {}
};
