#include "frontends/desktop/lost_display.h"

#include <X11/Xlib.h>
#include <stdio.h>
#include <unistd.h>

namespace {

// Xlib may not be called again once the connection has failed, and exit's
// handlers might: _exit.
int connection_lost(Display *)
{
    fputs("scroller: lost the window: the connection to the X server ended\n", stderr);
    _exit(lost_display_exit_code);
}

int request_failed(Display *display, XErrorEvent *event)
{
    char reason[128] = "";
    XGetErrorText(display, event->error_code, reason, sizeof reason);
    fprintf(stderr, "scroller: lost the window: the X server refused a request (%s)\n", reason);
    _exit(lost_display_exit_code);
}

} // namespace

void exit_when_the_display_is_lost()
{
    XSetIOErrorHandler(connection_lost);
    XSetErrorHandler(request_failed);
}
