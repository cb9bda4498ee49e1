// The least an X client and its server cost a frame: a 960 × 720 window
// that wakes at each frame time of the VGA's grid, as the window's pacer
// would, sends one 1 × 1 fill and reads its events without waiting, and
// draws nothing else. Usage: x_floor FRAMES, on the display $DISPLAY names.
#include <stdio.h>
#include <stdlib.h>

#include <X11/Xlib.h>

#include "frontends/common/vga_timing.h"
#include "frontends/desktop/monotonic_clock.h"

int main(int argc, char **argv)
{
    char *end = nullptr;
    const long frames = argc == 2 ? strtol(argv[1], &end, 10) : 0;
    if (argc != 2 || end == argv[1] || *end != '\0' || frames < 1) {
        fprintf(stderr, "usage: x_floor FRAMES\n");
        return 2;
    }
    Display *display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        fprintf(stderr, "x_floor: cannot open the X display (is DISPLAY set?)\n");
        return 1;
    }
    const int screen = DefaultScreen(display);
    const int width = 960, height = 720;
    const Window window = XCreateSimpleWindow(display, RootWindow(display, screen), 0, 0, width, height, 0,
                                              BlackPixel(display, screen), BlackPixel(display, screen));
    XStoreName(display, window, "x_floor");
    XSelectInput(display, window, ExposureMask | StructureNotifyMask);
    XMapWindow(display, window);
    const GC gc = XCreateGC(display, window, 0, nullptr);
    XSetForeground(display, gc, WhitePixel(display, screen));

    const frame_grid grid = vga_frame_grid();
    // As the window and sleep_grid do.
    ask_for_prompt_wake_ups();
    const int64_t start = monotonic_now_ns();
    for (long n = 1; n <= frames; ++n) {
        sleep_until_ns(start + grid.start_ns(n));
        // A new pixel each frame, so that the server has a fill to do.
        XFillRectangle(display, window, gc, static_cast<int>(n % width), 0, 1, 1);
        XFlush(display);
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
        }
    }
    XFreeGC(display, gc);
    XDestroyWindow(display, window);
    XCloseDisplay(display);
    return 0;
}
