/*
 * Runs one thread that sleeps in poll on two descriptors, the display connection and the read end
 * of a pipe. It ends the process when the connection hangs up, and returns when stop() writes to
 * the pipe.
 */
#include "frontends/desktop/connection_watchdog.h"

#include <X11/Xlib.h>
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>
#include <wayland-client.h>


#include "frontends/desktop/signal_free_thread.h"
#include "frontends/desktop/window_system.h"

namespace {

// Until the server hangs up on `connection` (POLLHUP and POLLERR need no
// asking, and no data wakes it), or a byte comes down `wake`.
void watch_for_hang_up(int connection, int wake, display_server server)
{
    pollfd watched[] = {{connection, 0, 0}, {wake, POLLIN, 0}};
    for (;;) {
        if (poll(watched, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        // Looked at before the connection, so that a stop wins when both are reported by the same
        // poll.
        if (watched[1].revents != 0)
            return;
        if ((watched[0].revents & (POLLHUP | POLLERR)) != 0)
            end_with_the_display_lost(server);
        // The descriptor is not open: poll would report this at once every time, and the loop
        // would spin.
        if ((watched[0].revents & POLLNVAL) != 0)
            return;
    }
}

} // namespace

void connection_watchdog::watch(SDL_Window *window)
{
    // There is room for one thread and one pipe, so an earlier watch ends first.
    stop();
    x11_window_handles x11;
    wayland_window_handles wayland;
    int connection;
    display_server server;
    if (x11_window_of(window, x11)) {
        connection = ConnectionNumber(x11.display);
        server = display_server::x;
    } else if (wayland_window_of(window, wayland)) {
        connection = wl_display_get_fd(wayland.display);
        server = display_server::wayland;
    } else {
        return;
    }
    if (pipe2(wake_, O_CLOEXEC) != 0)
        return;
    // Without a thread stop() returns early and would not close the pipe, so it is closed here.
    if (!start_signal_free_thread(thread_, watch_for_hang_up, connection, wake_[0], server)) {
        close(wake_[0]);
        close(wake_[1]);
        wake_[0] = wake_[1] = -1;
    }
}

void connection_watchdog::stop()
{
    // A joinable thread is the sign that a watch is running, which makes a second stop() harmless.
    if (!thread_.joinable())
        return;
    const char stop_now = 0;
    while (write(wake_[1], &stop_now, 1) < 0 && errno == EINTR)
        ;
    // The thread may still be polling the pipe, so both ends stay open until it has finished.
    thread_.join();
    close(wake_[0]);
    close(wake_[1]);
    wake_[0] = wake_[1] = -1;
}
