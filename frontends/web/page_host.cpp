#include "frontends/web/page_host.h"

#include <math.h>

#include "frontends/web/page_imports.h"
#include "platform/pc.h"
#include "platform/emulated/machine.h"

namespace {

// The page ends a run this way to start another one (a font was opened,
// or the run was asked for again); the page ignores this return code.
[[noreturn]] void abandon_run()
{
    end_program(0);
}

} // namespace

void page_host::on_power_on(emulated_pc &pc)
{
    frame_ = 0;
    due_ = 0;
    pacer.restart();
    set_keyboard_flags(pc, page_keyboard_flags(keyboard), page_keyboard_flags_2(keyboard));
}

void page_host::on_retrace_poll(emulated_pc &pc)
{
    ++frame_;
    while (due_ < frame_) {
        const double now_ms = page_wait_for_animation_frame();
        if (now_ms < 0)
            abandon_run();
        due_ = pacer.latest_due(llround(now_ms * 1e6), frame_);
    }
    const bool pause = page_pauses_at(static_cast<double>(frame_));
    if (due_ == frame_ || pause)
        show(pc);
    if (pause) {
        if (page_wait_for_continue() < 0)
            abandon_run();
        // The clock starts afresh with the next frame, as after any stop.
        pacer.restart();
        due_ = frame_;
    }
    frame_clock_advance(pc.clock);
}

namespace {

// One scan line of RGB as RGBA over the line shown before; whether any
// pixel differs from it.
bool widen_line(const uint8_t *in, uint8_t *out, size_t width)
{
    unsigned differs = 0;
    for (size_t x = 0; x < width; ++x, in += 3, out += 4) {
        differs |= (out[0] ^ in[0]) | (out[1] ^ in[1]) | (out[2] ^ in[2]) | (out[3] ^ 0xFFu);
        out[0] = in[0];
        out[1] = in[1];
        out[2] = in[2];
        out[3] = 0xFF;
    }
    return differs != 0;
}

} // namespace

void page_host::show(const emulated_pc &pc)
{
    const display_snapshot display = take_display_snapshot(pc);
    render_display(display, picture_);
    const size_t width = static_cast<size_t>(picture_.width);
    const bool text_mode = display.video_mode != pc::graphics_mode;
    // Scan lines that show the same frame-buffer row are the same picture:
    // the page gets each such run of lines once, as one RGBA line, and draws
    // it over the run's height, where it differs from the last picture. A
    // new size or a new spread of rows over the scan lines redraws it all.
    const int layout = text_mode ? -1 : display.maximum_scan_line;
    const bool same_layout = layout == shown_layout_ && picture_.width == shown_width_;
    shown_layout_ = layout;
    shown_width_ = picture_.width;
    runs_.clear();
    for (int line = 0; line < picture_.height;) {
        int lines = 1;
        if (!text_mode) {
            const int row = frame_buffer_row_of_scan_line(display.maximum_scan_line, line);
            while (line + lines < picture_.height &&
                   frame_buffer_row_of_scan_line(display.maximum_scan_line, line + lines) == row)
                ++lines;
        }
        const size_t run = runs_.size();
        if (run_lines_.size() < (run + 1) * width * 4)
            run_lines_.resize((run + 1) * width * 4);
        const bool changed =
            widen_line(picture_.pixels.data() + line * width * 3, run_lines_.data() + run * width * 4, width);
        runs_.push_back({line, lines, changed || !same_layout});
        line += lines;
    }
    page_show(run_lines_.data(), picture_.width, picture_.height, text_mode, &runs_[0].top,
              static_cast<int>(runs_.size()), static_cast<double>(frame_));
}

int page_host::open_file(const char *name)
{
    return directory.open(name);
}

bool page_host::read_file(int file, uint8_t *buffer, uint16_t count)
{
    return directory.read(file, buffer, count);
}

void page_host::close_file(int file)
{
    directory.close(file);
}

void page_host::write_standard_output(const uint8_t *bytes, size_t count)
{
    page_write_output(bytes, count);
}
