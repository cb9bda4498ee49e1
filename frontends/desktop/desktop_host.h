// The desktop's side of the software PC: at each retrace the program waits
// for, wait for the frame's time, show the picture (or drop it, when its
// time has passed), follow the keyboard, then let the next frame begin;
// while paused, let the program wait in its retrace loop instead.
#pragma once

#include <stdint.h>

#include "frontends/common/posix_host.h"
#include "frontends/common/run_pause.h"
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
    void show_next_frame(emulated_pc &pc);
    // Window events; a quit (the close button, SIGINT, SIGTERM) ends the
    // program at once with return code 0, a lost connection with its own.
    void handle_events(emulated_pc &pc);
    void handle_key(emulated_pc &pc, const SDL_Keysym &key);
    // The frame just drawn, as scroller-record --png writes it, to
    // scroller-frame-NNNNN.png in the folder scroller was started in.
    void save_picture(const emulated_pc &pc);
    // At the display's rate, the rate of the display the window is on now.
    void follow_display();
    void say_if_rate_unknown(const pacing_plan &plan);

    display_window &window_;
    frame_rate rate_;
    frame_pacer pacer_;
    run_pause pause_;
    bool window_changed_ = false; // since the picture was last shown
    bool said_rate_unknown_ = false;
    present_log *log_;
    int64_t started_ns_ = 0;
};
