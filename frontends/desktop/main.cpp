// scroller: the program on a software PC in a desktop window, at the VGA's
// 70 frames a second or the display's own rate. Its options are the
// window's own (the program reads none); its exit code is the program's
// return code.
#include <SDL.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "frontends/common/program_run.h"
#include "frontends/desktop/desktop_host.h"
#include "frontends/desktop/desktop_options.h"
#include "frontends/desktop/display_window.h"
#include "frontends/desktop/held_stderr.h"
#include "frontends/desktop/lost_display.h"
#include "scroller_version.h"

namespace {

constexpr int no_display_exit_code = 3;

int report_no_display(const std::string &reason)
{
    fprintf(stderr, "scroller: no display to open a window on (%s); scroller-record records the run without one\n",
            reason.c_str());
    return no_display_exit_code;
}

// SDL falls back on drivers that draw into memory when it finds no real
// display; those show nobody anything unless asked for by SDL_VIDEODRIVER.
bool driver_shows_nobody()
{
    const char *driver = SDL_GetCurrentVideoDriver();
    const bool chosen = SDL_GetHint(SDL_HINT_VIDEODRIVER) != nullptr;
    return !chosen && driver != nullptr && (strcmp(driver, "offscreen") == 0 || strcmp(driver, "dummy") == 0);
}

bool open_window(display_window &window, frame_rate rate, std::string &error)
{
    held_stderr chatter;
    exit_when_the_display_is_lost();
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        error = SDL_GetError();
        return false;
    }
    if (driver_shows_nobody()) {
        error = "no X11 or Wayland display, nor a console SDL can draw on";
        return false;
    }
    const auto wants_vsync = [rate](int refresh_hz) { return plan_pacing(rate, refresh_hz).vsync_wanted; };
    if (!window.open("scroller", wants_vsync, error))
        return false;
    chatter.pass_on();
    return true;
}

// Where the benchmarks have the window note when each frame reaches the
// display (see desktop_host). Not for users: nothing else reads it.
std::string present_log_path()
{
    const char *path = getenv("SCROLLER_PRESENT_LOG");
    return path != nullptr ? path : "";
}

} // namespace

int main(int argc, char **argv)
{
    desktop_options options;
    std::string error;
    if (!parse_desktop_options(argc, argv, options, error)) {
        fprintf(stderr, "scroller: %s\n", error.c_str());
        return desktop_usage_exit_code;
    }
    if (options.help) {
        fputs(desktop_usage(), stdout);
        return 0;
    }
    if (options.version) {
        print_version("scroller");
        return 0;
    }
    int directory = AT_FDCWD;
    if (!options.directory.empty() && (directory = open_current_directory(options.directory, error)) < 0) {
        fprintf(stderr, "scroller: %s\n", error.c_str());
        return desktop_usage_exit_code;
    }

    int return_code;
    {
        display_window window;
        if (open_window(window, options.rate, error)) {
            window.set_look(options.look);
            desktop_host host(window, plan_pacing(options.rate, window.refresh_hz()), present_log_path());
            host.set_current_directory(directory);
            return_code = run_scroller_program(host);
        } else {
            return_code = report_no_display(error);
        }
    }
    SDL_Quit();
    return return_code;
}
