// An Xvfb server of the test's own, on a display number it picks itself so
// that tests in parallel never collide, and what a user does on it: find a
// window, look at it, resize it, press its close button, use the keyboard.
#pragma once

#include <stdint.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "frontends/common/rgb_image.h"
#include "tests/support/child_process.h"

struct _XDisplay;

namespace test_support {

using x_window = unsigned long; // Xlib's Window

enum class title_match { exact, prefix };

class x_session {
public:
    x_session() = default;
    ~x_session();
    x_session(const x_session &) = delete;
    x_session &operator=(const x_session &) = delete;

    // Starts Xvfb, its screen `depth` bits a pixel and `size` pixels
    // ("WIDTHxHEIGHT"), its own visual of the class named (Xlib's names:
    // "PseudoColor", "TrueColor"...; the server's choice where empty), and
    // connects to it; false, with the reason in why_not, when it can't.
    bool start(std::string &why_not, int depth = 24, const std::string &size = "1280x1024",
               const std::string &visual = "");
    // ":N", for DISPLAY.
    const std::string &name() const { return name_; }
    // A signal to the server itself: SIGTERM or SIGKILL to end it under its
    // clients, SIGSTOP and SIGCONT to hold it. The session's own connection
    // is closed first, and nothing more can be asked of it.
    void signal_server(int number);
    // SIGTERM or SIGKILL, then waits until the server has gone.
    void end_server(int number);

    // The mapped top-level window of that title, waited for until it has
    // stayed the same a little while: SDL may replace its first window with
    // one fit for the renderer it makes.
    std::optional<x_window> wait_for_window(const std::string &title, std::chrono::milliseconds limit,
                                            title_match how = title_match::exact);
    std::optional<x_window> find_window(const std::string &title, title_match how = title_match::exact);

    // 8 bits a channel, whatever the screen's depth: a channel of fewer
    // bits has its top bits repeated into the bottom, one of more is
    // rounded to the nearest; a pixel of a colour map's visual is its
    // cell's colour in the window's map, to 8 bits.
    rgb_image grab(x_window window);
    // To the screen's corner too: only a window wholly on screen can be
    // grabbed.
    void resize(x_window window, unsigned width, unsigned height);
    // The pointer to a place in a window.
    void move_pointer(x_window window, int x, int y);
    // What a window manager sends when the close button is pressed.
    void press_close_button(x_window window);

    // The keyboard through XTEST, as a person at it, by xdotool's key names.
    // The keys go to the window with the focus.
    bool focus(x_window window);
    bool press(const std::string &keys);   // down and up, e.g. "ctrl+F5"
    bool hold(const std::string &keys);    // down only, e.g. "ctrl alt"
    bool release(const std::string &keys); // e.g. "ctrl alt"

private:
    bool xdotool(std::vector<std::string> arguments);

    child_process server_;
    std::string name_;
    _XDisplay *display_ = nullptr;
};

// Why tests that need a window and keys can't run here; empty when they can.
std::string missing_x_tools();

} // namespace test_support
