// One way for the picture to reach the window (see presenter_kind).
#pragma once

#include "frontends/common/crt_look.h"
#include "frontends/desktop/picture_layout.h"
#include "platform/emulated/machine.h"

class picture_presenter {
public:
    virtual ~picture_presenter() = default;
    // Draws the snapshot at 4:3, sharp pixels (or in the look set, where
    // the shown size has room for it), letterboxed in black, where the
    // window does not show it yet: the work of a frame, done ahead of its
    // time.
    virtual void prepare(const display_snapshot &display) = 0;
    // Shows what prepare drew, at the frame's time: only what must wait
    // for it, so that a busy machine has little to stretch.
    virtual void show() = 0;
    // The look from the next picture on.
    virtual void set_look(picture_look look) = 0;
    // The window was resized, uncovered or switched to or from full screen.
    virtual void window_changed() {}
    // The window's size the picture is laid out for, where the presenter
    // knows it better than SDL; 0 by 0 where it doesn't.
    virtual pixel_size window_size() const { return {}; }
    // Whether the crt look is drawn where the window has room for it.
    virtual bool draws_crt() const { return true; }
};
