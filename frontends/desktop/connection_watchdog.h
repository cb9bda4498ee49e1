// A watch of our own on the window's connection to its display server, from
// the window's creation to its end, for whatever waits on the server and
// never returns once it is gone (SDL 2's Wayland driver, for one, dispatches
// until the compositor configures the window, and a dispatch on a failed
// connection returns at once, for ever). A thread waits on the connection's
// socket, at no cost while it stands; when the server hangs up, it ends the
// process with the lost display's line and code (lost_display.h), wherever
// the window's own thread is. Before the window, opening_watch.h watches.
#pragma once

#include <SDL.h>

#include <thread>

#include "frontends/desktop/lost_display.h"

class connection_watchdog {
public:
    connection_watchdog() = default;
    connection_watchdog(const connection_watchdog &) = delete;
    connection_watchdog &operator=(const connection_watchdog &) = delete;
    // Stops watching; before the connection is closed.
    ~connection_watchdog() { stop(); }

    // Watches the connection of the window's display, X or Wayland. Does
    // nothing for other displays, or where no thread can be started.
    void watch(SDL_Window *window);
    void stop();

private:
    std::thread thread_;
    int wake_[2] = {-1, -1}; // a pipe: a byte down it ends the watch
};
