// The display server going away while SDL opens the window, where SDL can't
// be made to return: SDL 2's Wayland driver, its compositor gone, writes
// through a null pointer in SDL_Init, or in SDL_CreateWindow dispatches for
// ever on the failed connection for a configure that never comes. While
// one of these is alive, the servers SDL may be using that took connections
// at its start are watched, and the process ends with the lost display's
// line and code (lost_display.h) when a fault comes after one has gone, or,
// from SDL_Init's return on, as soon as one goes (a thread tries the
// server's socket every 100 ms: one with no server on it, or none at all,
// is a server gone). Any other fault is left to crash as it
// would, standard error given back first so that a sanitizer's report
// shows. From the window's creation on, connection_watchdog.h watches the
// connection itself.
#pragma once

#include <thread>

class display_opening_watch {
public:
    // The X server DISPLAY names on this machine and the compositor
    // WAYLAND_DISPLAY names, as SDL_VIDEODRIVER allows.
    display_opening_watch();
    display_opening_watch(const display_opening_watch &) = delete;
    display_opening_watch &operator=(const display_opening_watch &) = delete;
    // Faults are as they were before.
    ~display_opening_watch();

    // Once SDL_Init has picked its driver: only that one's server matters,
    // and the watch begins. Before, a server gone is SDL_Init's to find.
    void on_driver(const char *driver);

private:
    std::thread thread_;
    int wake_[2] = {-1, -1};
};
