#include "tests/support/weston_session.h"

#include <sys/stat.h>

#include <filesystem>
#include <thread>

#include "tests/support/files.h"

namespace test_support {

namespace {

constexpr auto start_limit = std::chrono::seconds(15);

} // namespace

weston_session::~weston_session()
{
    server_.terminate(std::chrono::seconds(5));
}

bool weston_session::start(x_session &x, int width, int height, std::string &why_not)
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
    write_whole(config, "[core]\nrepaint-window=10\n");
    const bool started = server_.start({
        .argv = {"weston", "--config=" + config.string(), "--backend=x11-backend.so", "--shell=kiosk-shell.so",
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
        if (window && std::filesystem::exists(socket)) {
            output_ = *window;
            // Weston draws its pointer where the X pointer is over its
            // window, a pointer's size down and right of it.
            x.move_pointer(output_, pointer_at.x, pointer_at.y);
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
    return {{"DISPLAY", std::nullopt},
            {"WAYLAND_DISPLAY", socket_},
            {"XDG_RUNTIME_DIR", runtime_.path().string()},
            {"SDL_VIDEODRIVER", "wayland"}};
}

} // namespace test_support
