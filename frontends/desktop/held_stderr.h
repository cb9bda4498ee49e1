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

    // The user's standard error, held or not: where a line that ends the
    // process goes, even from a signal handler. Async-signal-safe.
    static int users_stderr();
    // From a signal handler that goes on to a crash: standard error back
    // to the user, with what was kept, so that the crash's own report
    // (a sanitizer's) is seen. Async-signal-safe.
    static void give_back_in_a_crash();

private:
    void release(bool pass_on);

    FILE *kept_ = nullptr;
    int saved_ = -1;
};
