// The desktop's side of the software PC: at each retrace the program waits
// for, wait for the frame's time, show the picture, follow the keyboard,
// then let the next frame begin.
#pragma once

#include "frontends/common/posix_host.h"
#include "frontends/desktop/display_window.h"
#include "frontends/desktop/frame_pacer.h"

class desktop_host : public posix_host {
public:
    explicit desktop_host(display_window &window);

    void on_power_on(emulated_pc &pc) override;
    void on_retrace_poll(emulated_pc &pc) override;

private:
    // Window events; a quit (the close button, SIGINT, SIGTERM) ends the
    // program at once with return code 0.
    void handle_events();

    display_window &window_;
    frame_pacer pacer_;
};
