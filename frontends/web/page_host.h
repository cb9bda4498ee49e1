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
    rgb_image picture_;
    std::vector<uint8_t> rgba_;  // the picture the page holds
    int shown_scan_lines_ = -1;  // CRTC 09h of that picture, -1 in text mode
};
