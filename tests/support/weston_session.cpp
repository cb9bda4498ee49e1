#include "tests/support/weston_session.h"

#include <stdio.h>
#include <string.h>
#include <sys/stat.h>

#include <filesystem>
#include <thread>

#include "tests/support/files.h"

namespace test_support {

namespace {

constexpr auto start_limit = std::chrono::seconds(15);

// The desktop shell's own client has drawn the desktop and its panel: a
// window opened before then is placed as if there were no panel.
bool desktop_shown(x_session &x, x_window output)
{
    const rgb_image shot = x.grab(output);
    if (shot.width < 2 || shot.height <= weston_session::panel_height)
        return false;
    const uint8_t *corner = shot.at(shot.width - 1, shot.height - 1);
    const uint8_t *panel = shot.at(shot.width / 2, weston_session::panel_height / 2);
    return memcmp(corner, weston_session::desktop_colour, 3) == 0 &&
           memcmp(panel, weston_session::desktop_colour, 3) != 0 && (panel[0] | panel[1] | panel[2]) != 0;
}

} // namespace

weston_session::~weston_session()
{
    server_.terminate(std::chrono::seconds(5));
}

bool weston_session::start(x_session &x, int width, int height, std::string &why_not, weston_shell shell)
{
    if (!program_on_path("weston")) {
        why_not = "weston is not installed (scripts/install-deps test installs it)";
        return false;
    }
    // Wayland refuses a runtime directory others can enter.
    chmod(runtime_.path().c_str(), 0700);
    // The x11 backend ends each frame on a 10 ms timer and begins the next
    // a refresh less the repaint window after it: with the default window
    // of 7 ms its frames come every 19.7 ms, with one of 10 at the 60 Hz it
    // says its output refreshes at.
    const std::filesystem::path config = runtime_.path() / "weston.ini";
    char background[16];
    snprintf(background, sizeof background, "0xff%02x%02x%02x", desktop_colour[0], desktop_colour[1], desktop_colour[2]);
    write_whole(config, std::string("[core]\nrepaint-window=10\n[shell]\npanel-position=top\nbackground-color=") +
                            background + "\n");
    const std::string shell_module = shell == weston_shell::kiosk ? "kiosk-shell.so" : "desktop-shell.so";
    const bool started = server_.start({
        .argv = {"weston", "--config=" + config.string(), "--backend=x11-backend.so", "--shell=" + shell_module,
                 "--use-pixman", "--idle-time=0", "--socket=" + socket_, "--width=" + std::to_string(width),
                 "--height=" + std::to_string(height)},
        .environment = {{"DISPLAY", x.name()},
                        {"WAYLAND_DISPLAY", std::nullopt},
                        {"XDG_RUNTIME_DIR", runtime_.path().string()}},
        .signal_when_test_dies = SIGTERM,
    });
    if (!started) {
        why_not = server_.error();
        return false;
    }
    const auto deadline = std::chrono::steady_clock::now() + start_limit;
    const std::filesystem::path socket = runtime_.path() / socket_;
    while (std::chrono::steady_clock::now() < deadline && server_.running()) {
        const std::optional<x_window> window = x.find_window("Weston Compositor", title_match::prefix);
        if (window && std::filesystem::exists(socket) && (shell == weston_shell::kiosk || desktop_shown(x, *window))) {
            output_ = *window;
            // Weston draws its pointer where the X pointer is over its
            // window, a pointer's size down and right of it; on a desktop,
            // at the panel's right end, where no window goes.
            if (shell == weston_shell::kiosk)
                x.move_pointer(output_, pointer_at.x, pointer_at.y);
            else
                x.move_pointer(output_, width - 1, 0);
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    why_not = "weston did not start: " + server_.standard_error();
    server_.stop();
    return false;
}

std::vector<environment_change> weston_session::client_environment() const
{
    // DISPLAY is taken away and SDL is told to use Wayland, so that a client doesn't open its
    // window straight on the X display that weston is shown on.
    return {{"DISPLAY", std::nullopt},
            {"WAYLAND_DISPLAY", socket_},
            {"XDG_RUNTIME_DIR", runtime_.path().string()},
            {"SDL_VIDEODRIVER", "wayland"}};
}

} // namespace test_support
