// The page's side of the software PC. At each retrace the program waits
// for, the host hands control back to the browser until an animation frame
// comes at which that frame is due, shows it, and lets the next frame begin.
// Frames that fall due together are passed at once, and only the last of
// them is drawn, with what the ones before it changed.
#pragma once

#include <stdint.h>

#include <memory>
#include <vector>

#include "frontends/common/crt_look.h"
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
    void draw_picture(emulated_pc &pc);
    // The look asked for, and how many rows of the screen's own pixels the
    // picture fills: crt where there is room for it, from the next picture
    // on. Returns whether crt, asked for, falls back to sharp there.
    bool set_look(picture_look look, int rows);
    // The frame as scroller-record --png writes it: 320 x 400 (720 x 400 in
    // text mode) 8-bit RGB.
    const rgb_image &frame_picture(const emulated_pc &pc);
    // The frame the program drew last, from 1; 0 before the first.
    int64_t frame() const { return frame_; }

    page_directory directory;
    page_keyboard keyboard;
    page_pacer pacer;

private:
    // Redraws the lines whose frame-buffer row was written since the last
    // picture, or all of them after a new mode, DAC or CRTC 09h.
    void draw_lines(const display_snapshot &display);
    // The crt look's rows from the lines, each output row a run of its own.
    void light_lines(bool all);

    int64_t frame_ = 0; // the retrace the program waits for, from 1
    int64_t due_ = 0;   // the latest frame due at the last animation frame
    // Lines [first, first + count) that show one line of the picture, and
    // whether that line changed since the last picture the page was given:
    // the triples page_draw_picture reads.
    struct line_run {
        int32_t first;
        int32_t count;
        int32_t changed;
    };
    static_assert(sizeof(line_run) == 3 * sizeof(int32_t));

    std::vector<line_run> runs_;
    std::vector<int> run_rows_;       // the frame-buffer row each run shows, -1 for black
    std::vector<uint32_t> run_lines_; // one RGBA line for each run, as the page holds them
    int width_ = 0;
    uint32_t colours_[256] = {};      // the DAC's, as RGBA

    picture_look look_ = picture_look::sharp;
    int rows_ = 0;                       // the screen's rows the picture fills
    std::unique_ptr<crt_beams> beams_;   // in the crt look, for rows_
    bool relight_ = true;                // every crt row to be lit again
    std::vector<int> run_of_line_;       // each scan line's run
    std::vector<line_run> lit_runs_;     // one a shown row, in the crt look
    std::vector<uint32_t> lit_lines_;    // their RGBA lines
    rgb_image picture_;
};
