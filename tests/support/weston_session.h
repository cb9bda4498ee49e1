// A Wayland compositor of the test's own: weston, its output a window on
// the test's X server (weston's headless backend offers no seat, and SDL 2's
// Wayland driver needs one), with every window made full screen on it by
// its kiosk shell, so that a grab of that one X window shows the client; or
// its desktop shell, a panel along the top and windows placed below it.
#pragma once

#include <stdint.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/temporary_directory.h"
#include "tests/support/x_session.h"

namespace test_support {

enum class weston_shell { kiosk, desktop };

class weston_session {
public:
    // Starts weston on x with an output of width x height; false, with the
    // reason in why_not, when it can't.
    bool start(x_session &x, int width, int height, std::string &why_not, weston_shell shell = weston_shell::kiosk);
    ~weston_session();
    // Ends the compositor, as a crash would, under its clients.
    void stop() { server_.stop(); }
    // A signal to weston itself: SIGTERM, SIGKILL, SIGSTOP, SIGCONT.
    void signal(int number) { server_.signal(number); }
    // SIGTERM or SIGKILL, then waits until weston has gone.
    void end(int number)
    {
        server_.signal(number);
        server_.wait_for_exit(std::chrono::seconds(10));
    }

    // A Wayland client's environment: this compositor, and no X display.
    std::vector<environment_change> client_environment() const;
    // The X window that shows weston's output.
    x_window output() const { return output_; }
    // Where in it weston draws its pointer (in the kiosk shell; in the
    // desktop's, at the panel's right end): the pointer's place, and at
    // most this far right of and below it.
    struct place {
        int x, y;
    };
    static constexpr place pointer_at{4, 4};
    static constexpr int pointer_reach = 64;
    // The desktop shell's panel, along the top, and the colour of the
    // desktop below it, where no window is.
    static constexpr int panel_height = 32;
    static constexpr uint8_t desktop_colour[3] = {0, 255, 0};

private:
    temporary_directory runtime_{"scroller-wayland"}; // XDG_RUNTIME_DIR, 0700
    child_process server_;
    std::string socket_ = "scroller-test";
    x_window output_ = 0;
};

} // namespace test_support
