#include "frontends/desktop/lost_display.h"

#include <X11/Xlib.h>
#include <unistd.h>
#include <wayland-client.h>

#include <string>

#include "frontends/desktop/window_system.h"
#include "host/command_line.h"

namespace {

// Xlib may not be called again once the connection has failed, and exit's
// handlers might: _exit.
int connection_lost(Display *)
{
    report_line("lost the window: the connection to the X server ended");
    _exit(lost_display_exit_code);
}

int request_failed(Display *display, XErrorEvent *event)
{
    char reason[128] = "";
    XGetErrorText(display, event->error_code, reason, sizeof reason);
    report_line("lost the window: the X server refused a request (" + std::string(reason) + ")");
    _exit(lost_display_exit_code);
}

} // namespace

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
    report_line("lost the window: the connection to the Wayland compositor ended");
    _exit(lost_display_exit_code);
}
