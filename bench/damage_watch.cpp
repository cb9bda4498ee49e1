// When the picture reaches the screen: watches an X display for the first
// window mapped on it, and notes when the X server has drawn into it, one
// time for each burst of drawing (a frame's requests, drawn together), on
// the monotonic clock. Usage: damage_watch LOG; it ends when the window
// goes, and LOG gets one line a burst, in nanoseconds.
//
// One event a burst: the server says when the window's damage turns
// non-empty, and the damage is emptied again only once the burst is over,
// so that the watching wakes the server and itself little. It asks for
// prompt wake-ups as the window and the sleeping loop do, so that what it
// notes is the server's drawing and not its own turn on a busy CPU.
#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>
#include <stdio.h>

#include <vector>

#include "frontends/desktop/monotonic_clock.h"

namespace {

// Drawing closer than this to the drawing before is the same frame's; the
// frames are 14 ms apart.
constexpr int64_t burst_gap_ns = 3'000'000;

// The window can go between a burst and the emptying of its damage: the
// server's refusal then is no fault of the watching.
int ignore_error(Display *, XErrorEvent *)
{
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: damage_watch LOG\n");
        return 2;
    }
    Display *display = XOpenDisplay(nullptr);
    int damage_event = 0, damage_error = 0;
    if (display == nullptr || !XDamageQueryExtension(display, &damage_event, &damage_error)) {
        fprintf(stderr, "damage_watch: no X display with the DAMAGE extension\n");
        return 1;
    }
    ask_for_prompt_wake_ups();
    XSetErrorHandler(ignore_error);
    const Window root = DefaultRootWindow(display);
    XSelectInput(display, root, SubstructureNotifyMask);
    // Ready once the server has the selection: the window may come next.
    XSync(display, False);
    fputs("ready\n", stdout);
    fflush(stdout);

    Window watched = 0;
    Damage damage = 0;
    std::vector<int64_t> bursts;
    bursts.reserve(4096);
    int64_t last_ns = -burst_gap_ns;
    for (;;) {
        XEvent event;
        XNextEvent(display, &event);
        const int64_t now = monotonic_now_ns();
        if (event.type == MapNotify && watched == 0) {
            watched = event.xmap.window;
            damage = XDamageCreate(display, watched, XDamageReportNonEmpty);
        } else if (event.type == DestroyNotify && event.xdestroywindow.window == watched) {
            break;
        } else if (event.type == damage_event + XDamageNotify) {
            if (now - last_ns >= burst_gap_ns)
                bursts.push_back(now);
            last_ns = now;
            sleep_until_ns(now + burst_gap_ns);
            XDamageSubtract(display, damage, None, None);
            XFlush(display);
        }
    }
    FILE *log = fopen(argv[1], "w");
    if (log == nullptr) {
        perror(argv[1]);
        return 1;
    }
    for (int64_t burst : bursts)
        fprintf(log, "%lld\n", static_cast<long long>(burst));
    return fclose(log) == 0 ? 0 : 1;
}
