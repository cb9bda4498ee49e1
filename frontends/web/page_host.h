// The page's side of the software PC. At each retrace the program waits
// for, the host hands control back to the browser until an animation frame
// comes at which that frame is due, shows it, and lets the next frame begin.
// Frames that fall due together are passed at once, and only the last of
// them is drawn.
#pragma once

#include <stdint.h>

#include <vector>

#include "frontends/common/display_image.h"
#include "frontends/web/page_directory.h"
#include "frontends/web/page_keyboard.h"
#include "frontends/web/page_pacer.h"
#include "platform/emulated/host.h"

class page_host : public pc_host {
public:
    void on_power_on(emulated_pc &pc) override;
    void on_retrace_poll(emulated_pc &pc) override;
    int open_file(const char *name) override;
    bool read_file(int file, uint8_t *buffer, uint16_t count) override;
    void close_file(int file) override;
    void write_standard_output(const uint8_t *bytes, size_t count) override;

    // Draws the display as it stands, e.g. the one the program left.
    void show(const emulated_pc &pc);

    page_directory directory;
    page_keyboard keyboard;
    page_pacer pacer;

private:
    int64_t frame_ = 0; // the retrace the program waits for, from 1
    int64_t due_ = 0;   // the latest frame due at the last animation frame
    // Scan lines that show one line of the picture, and whether that line
    // changed since the last picture the page was given.
    struct line_run {
        int32_t top;
        int32_t lines;
        int32_t changed;
    };

    rgb_image picture_;
    std::vector<uint8_t> run_lines_; // one RGBA line for each run, as the page holds them
    std::vector<line_run> runs_;
    int shown_layout_ = -2;          // CRTC 09h of the last picture, -1 in text mode
    int shown_width_ = 0;
};
