// The desktop's side of the software PC: at each retrace the program waits
// for, wait for the frame's time, show the picture (or drop it, when its
// time has passed), follow the keyboard, then let the next frame begin.
#pragma once

#include <stdint.h>

#include "frontends/common/posix_host.h"
#include "frontends/desktop/display_window.h"
#include "frontends/desktop/frame_pacer.h"
#include "frontends/desktop/pacing_plan.h"
#include "frontends/desktop/present_log.h"

class desktop_host : public posix_host {
public:
    // Each present is noted in the log, where there is one.
    desktop_host(display_window &window, const pacing_plan &plan, present_log *log = nullptr);

    void on_power_on(emulated_pc &pc) override;
    void on_retrace_poll(emulated_pc &pc) override;

private:
    // Window events; a quit (the close button, SIGINT, SIGTERM) ends the
    // program at once with return code 0, a lost connection with its own.
    void handle_events();
    // At the display's rate, the rate of the display the window is on now.
    void follow_display();
    void say_if_rate_unknown(const pacing_plan &plan);

    display_window &window_;
    frame_rate rate_;
    frame_pacer pacer_;
    bool said_rate_unknown_ = false;
    present_log *log_;
    int64_t started_ns_ = 0;
};
