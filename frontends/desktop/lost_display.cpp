#include "frontends/desktop/lost_display.h"

#include <X11/Xlib.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>
#include <wayland-client.h>

#include <atomic>

#include "frontends/desktop/held_stderr.h"
#include "frontends/desktop/window_system.h"

namespace {

std::atomic_flag ending = ATOMIC_FLAG_INIT;

// The first caller says its line and exits; any other, on another thread or
// in a handler, waits for that exit rather than say a second line.
// Xlib may not be called again once the connection has failed, and exit's
// handlers might: _exit.
[[noreturn]] void end_saying(const char *line)
{
    if (ending.test_and_set())
        for (;;)
            pause();
    const int fd = held_stderr::users_stderr();
    for (size_t left = strlen(line); left > 0;) {
        const ssize_t wrote = write(fd, line, left);
        if (wrote <= 0)
            break;
        line += wrote;
        left -= static_cast<size_t>(wrote);
    }
    _exit(lost_display_exit_code);
}

int connection_lost(Display *)
{
    end_with_the_display_lost(display_server::x);
}

int request_failed(Display *display, XErrorEvent *event)
{
    char reason[128] = "";
    XGetErrorText(display, event->error_code, reason, sizeof reason);
    char line[256];
    snprintf(line, sizeof line, "scroller: lost the window: the X server refused a request (%s)\n", reason);
    end_saying(line);
}

} // namespace

void end_with_the_display_lost(display_server server)
{
    end_saying(server == display_server::x
                   ? "scroller: lost the window: the connection to the X server ended\n"
                   : "scroller: lost the window: the connection to the Wayland compositor ended\n");
}

void exit_when_the_display_is_lost()
{
    XSetIOErrorHandler(connection_lost);
    XSetErrorHandler(request_failed);
}

void exit_if_the_wayland_connection_failed(SDL_Window *window)
{
    wayland_window_handles wayland;
    if (!wayland_window_of(window, wayland) || wl_display_get_error(wayland.display) == 0)
        return;
    end_with_the_display_lost(display_server::wayland);
}
