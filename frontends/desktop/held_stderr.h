// Standard error held aside while SDL looks for a display: the libraries it
// tries say things on the way (libwayland about XDG_RUNTIME_DIR, Xlib about
// authorisation) that only matter if a window does open.
#pragma once

#include <stdio.h>

class held_stderr {
public:
    // From here on, what goes to standard error is kept.
    held_stderr();
    held_stderr(const held_stderr &) = delete;
    held_stderr &operator=(const held_stderr &) = delete;
    // Restores standard error, dropping what was kept unless passed on.
    ~held_stderr() { release(false); }

    // Restores standard error and writes what was kept to it.
    void pass_on() { release(true); }

private:
    void release(bool pass_on);

    FILE *kept_ = nullptr;
    int saved_ = -1;
};
