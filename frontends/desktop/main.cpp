// scroller: the program on a software PC in a desktop window, at the VGA's
// 70 frames a second or the display's own rate. Its options are the
// window's own (the program reads none); its exit code is the program's
// return code.
#include <SDL.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>

#include <memory>
#include <string>

#include "frontends/common/program_run.h"
#include "frontends/desktop/desktop_host.h"
#include "frontends/desktop/desktop_options.h"
#include "frontends/desktop/display_window.h"
#include "frontends/desktop/held_stderr.h"
#include "frontends/desktop/lost_display.h"
#include "frontends/desktop/opening_watch.h"
#include "host/command_line.h"
#include "shell/font_loader.h"

namespace {

constexpr int no_display_exit_code = 3;

int report_no_display(const std::string &reason)
{
    return report_failure(no_display_exit_code, "no display to open a window on (" + reason +
                                                    "); scroller-record records the run without one");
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
    display_opening_watch watch;
    exit_when_the_display_is_lost();
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        error = SDL_GetError();
        return false;
    }
    watch.on_driver(SDL_GetCurrentVideoDriver());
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

int run_in_a_window(const desktop_options &options)
{
    std::string error;
    int directory = AT_FDCWD;
    if (!options.directory.empty() && (directory = open_current_directory(options.directory, error)) < 0)
        return report_failure(usage_error_exit_code, error);

    int return_code;
    {
        display_window window;
        if (open_window(window, options.rate, error)) {
            window.set_look(options.look);
            const std::unique_ptr<present_log> log = present_log::from_environment();
            desktop_host host(window, plan_pacing(options.rate, window.refresh_hz()), log.get());
            host.set_current_directory(directory);
            return_code = power_on_and_run_scroller(host);
            if (return_code == font_failure_return_code)
                report_line(font_failure_hint(options.directory));
        } else if (window.screen_refused()) {
            return_code = report_failure(no_display_exit_code, error);
        } else {
            return_code = report_no_display(error);
        }
    }
    SDL_Quit();
    return return_code;
}

} // namespace

int main(int argc, char **argv)
{
    return run_host_program({"scroller", desktop_usage}, argc, argv, parse_desktop_options, run_in_a_window);
}
