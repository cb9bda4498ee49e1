// An Xvfb server of the test's own and what a user does to a window on it:
// find it, look at it, resize it, press its close button.
#pragma once

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/desktop/child_process.h"

namespace test_support {

inline bool program_on_path(const char *name)
{
    const std::string command = std::string("command -v ") + name + " >/dev/null 2>&1";
    return system(command.c_str()) == 0;
}

struct window_shot {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;

    const uint8_t *at(int x, int y) const { return &rgb[(static_cast<size_t>(y) * width + x) * 3]; }
};

class x_session {
public:
    x_session() = default;
    x_session(const x_session &) = delete;
    x_session &operator=(const x_session &) = delete;
    ~x_session()
    {
        if (display_ != nullptr)
            XCloseDisplay(display_);
        if (server_ > 0) {
            kill(server_, SIGTERM);
            int status;
            waitpid(server_, &status, 0);
        }
    }

    // Starts Xvfb on a display number it picks itself (so parallel tests
    // never collide) and connects. Sets why_not when it can't.
    bool start(std::string &why_not)
    {
        if (!program_on_path("Xvfb")) {
            why_not = "Xvfb is not installed (scripts/install-deps test installs it)";
            return false;
        }
        int number_pipe[2];
        if (pipe(number_pipe) != 0) {
            why_not = "no pipe";
            return false;
        }
        server_ = fork();
        if (server_ == 0) {
            // The server goes with the test, however the test ends.
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            close(number_pipe[0]);
            const int quiet = open("/dev/null", O_RDWR);
            dup2(quiet, 0);
            dup2(quiet, 1);
            dup2(quiet, 2);
            const std::string fd = std::to_string(number_pipe[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
                   static_cast<char *>(nullptr));
            _exit(127);
        }
        close(number_pipe[1]);
        std::string number;
        pollfd wait_for{number_pipe[0], POLLIN, 0};
        char c;
        while (poll(&wait_for, 1, 10'000) == 1 && read(number_pipe[0], &c, 1) == 1 && c != '\n')
            number += c;
        close(number_pipe[0]);
        if (number.empty()) {
            why_not = "Xvfb did not start";
            return false;
        }
        name_ = ":" + number;
        display_ = XOpenDisplay(name_.c_str());
        // An X error fails the one request, not the whole test program.
        XSetErrorHandler([](Display *, XErrorEvent *) { return 0; });
        if (display_ == nullptr) {
            why_not = "can't connect to Xvfb on " + name_;
            return false;
        }
        return true;
    }

    const std::string &name() const { return name_; }

    // The mapped top-level window of that title, waited for until it has
    // stayed the same a little while: SDL may replace its first window with
    // one fit for the renderer it makes.
    std::optional<Window> wait_for_window(const char *title, double seconds)
    {
        const double until = seconds_now() + seconds;
        std::optional<Window> seen;
        while (seconds_now() < until) {
            const std::optional<Window> window = find_window(title);
            if (window && window == seen)
                return window;
            seen = window;
            usleep(window ? 200'000 : 20'000);
        }
        return std::nullopt;
    }

    std::optional<Window> find_window(const char *title)
    {
        Window root, parent, *children = nullptr;
        unsigned count = 0;
        std::optional<Window> found;
        if (!XQueryTree(display_, DefaultRootWindow(display_), &root, &parent, &children, &count))
            return found;
        for (unsigned i = 0; i < count && !found; ++i) {
            char *name = nullptr;
            XWindowAttributes attributes;
            if (XFetchName(display_, children[i], &name) && name != nullptr && strcmp(name, title) == 0 &&
                XGetWindowAttributes(display_, children[i], &attributes) && attributes.map_state == IsViewable)
                found = children[i];
            if (name != nullptr)
                XFree(name);
        }
        if (children != nullptr)
            XFree(children);
        return found;
    }

    window_shot grab(Window window)
    {
        window_shot shot;
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(display_, window, &attributes))
            return shot;
        XImage *image = XGetImage(display_, window, 0, 0, static_cast<unsigned>(attributes.width),
                                  static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
        if (image == nullptr)
            return shot;
        shot.width = attributes.width;
        shot.height = attributes.height;
        shot.rgb.resize(static_cast<size_t>(shot.width) * shot.height * 3);
        for (int y = 0; y < shot.height; ++y)
            for (int x = 0; x < shot.width; ++x) {
                const unsigned long pixel = XGetPixel(image, x, y);
                uint8_t *out = &shot.rgb[(static_cast<size_t>(y) * shot.width + x) * 3];
                out[0] = static_cast<uint8_t>(pixel >> 16);
                out[1] = static_cast<uint8_t>(pixel >> 8);
                out[2] = static_cast<uint8_t>(pixel);
            }
        XDestroyImage(image);
        return shot;
    }

    // To the screen's corner too: only a window wholly on screen can be
    // grabbed.
    void resize(Window window, unsigned width, unsigned height)
    {
        XMoveResizeWindow(display_, window, 0, 0, width, height);
        XSync(display_, False);
    }

    // What a window manager sends when the close button is pressed.
    void press_close_button(Window window)
    {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = static_cast<long>(XInternAtom(display_, "WM_DELETE_WINDOW", False));
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent(display_, window, False, NoEventMask, &event);
        XSync(display_, False);
    }

    // Holds or lets go of keys through XTEST, as a person at the keyboard.
    bool keys(const char *action, const char *names)
    {
        const std::string command = "DISPLAY=" + name_ + " xdotool " + action + " " + names;
        return system(command.c_str()) == 0;
    }

private:
    pid_t server_ = -1;
    std::string name_;
    Display *display_ = nullptr;
};

} // namespace test_support
