#include "frontends/web/page_host.h"

#include <math.h>

#include <algorithm>

#include "frontends/common/pixel_format.h"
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
        draw_picture(pc);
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

// R, G, B, A in memory order, as canvas image data holds them.
constexpr pixel_format rgba{.red_shift = 0, .green_shift = 8, .blue_shift = 16, .opaque = 0xFF000000u};
constexpr uint32_t opaque_black = rgba.opaque;

} // namespace

void page_host::draw_picture(emulated_pc &pc)
{
    // Only a picture drawn takes a snapshot, so the frames passed without
    // one hand their changes on to it.
    const display_snapshot display = take_display_snapshot(pc);
    const bool all = display.changes.whole_picture() || runs_.empty() || relight_;
    draw_lines(display);
    if (beams_ != nullptr && display.video_mode == pc::graphics_mode) {
        light_lines(all);
        page_draw_picture(reinterpret_cast<const uint8_t *>(lit_lines_.data()), width_, rows_, false,
                          &lit_runs_[0].first, static_cast<int>(lit_runs_.size()), static_cast<double>(frame_));
        return;
    }
    page_draw_picture(reinterpret_cast<const uint8_t *>(run_lines_.data()), width_, vga_scan_lines,
              display.video_mode != pc::graphics_mode, &runs_[0].first, static_cast<int>(runs_.size()),
              static_cast<double>(frame_));
}

bool page_host::set_look(picture_look look, int rows)
{
    const bool crt = drawn_look(look, rows) == picture_look::crt;
    if (look != look_ || rows != rows_ || crt != (beams_ != nullptr)) {
        relight_ = true;
        beams_ = crt ? std::make_unique<crt_beams>(rows) : nullptr;
    }
    look_ = look;
    rows_ = rows;
    return look == picture_look::crt && !crt;
}

void page_host::light_lines(bool all)
{
    // Each shown row lit from its two scan lines' lines, as the desktop
    // window lights its rows; the alpha bytes, lit too, are set again.
    relight_ = false;
    if (all) {
        run_of_line_.assign(vga_scan_lines, 0);
        for (size_t run = 0; run < runs_.size(); ++run)
            for (int line = runs_[run].first; line < runs_[run].first + runs_[run].count; ++line)
                run_of_line_[static_cast<size_t>(line)] = static_cast<int>(run);
        lit_runs_.resize(static_cast<size_t>(rows_));
        lit_lines_.resize(static_cast<size_t>(rows_) * width_);
    }
    auto line = [&](const beam_part &part) -> const uint8_t * {
        if (part.scan_line < 0)
            return nullptr;
        const size_t run = static_cast<size_t>(run_of_line_[static_cast<size_t>(part.scan_line)]);
        return reinterpret_cast<const uint8_t *>(run_lines_.data() + run * width_);
    };
    auto changed = [&](const beam_part &part) {
        return part.scan_line >= 0 && runs_[static_cast<size_t>(run_of_line_[static_cast<size_t>(part.scan_line)])].changed;
    };
    for (int y = 0; y < rows_; ++y) {
        const beam_row &row = beams_->row(y);
        line_run &run = lit_runs_[static_cast<size_t>(y)];
        run = {y, 1, all || changed(row.upper) || changed(row.lower)};
        if (!run.changed)
            continue;
        uint32_t *out = lit_lines_.data() + static_cast<size_t>(y) * width_;
        light_row(line(row.upper), beams_->table(row.upper.table), line(row.lower), beams_->table(row.lower.table),
                  reinterpret_cast<uint8_t *>(out), static_cast<size_t>(width_) * 4);
        for (int x = 0; x < width_; ++x)
            out[x] |= opaque_black;
    }
}

const rgb_image &page_host::frame_picture(const emulated_pc &pc)
{
    render_display(look_at_display(pc), picture_);
    return picture_;
}

void page_host::draw_lines(const display_snapshot &display)
{
    // Scan lines that show the same frame-buffer row are the same picture:
    // the page gets each such run of lines once, as one RGBA line, and draws
    // it over the run's height. The runs, and the colours, stand until a new
    // mode, DAC or CRTC 09h, which redraws them all.
    const bool all = display.changes.whole_picture() || runs_.empty();
    if (all) {
        width_ = display.video_mode == pc::graphics_mode ? graphics_image_width : text_image_width;
        runs_.clear();
        run_rows_.clear();
        for (const scan_line_run &run : scan_line_runs(display)) {
            runs_.push_back({run.first, run.count, 1});
            run_rows_.push_back(run.row);
        }
        run_lines_.resize(runs_.size() * static_cast<size_t>(width_));
        dac_pixel_table(display.dac, rgba, colours_);
    }
    const size_t width = static_cast<size_t>(width_);
    for (size_t run = 0; run < runs_.size(); ++run) {
        runs_[run].changed = all || scan_line_changed(display, runs_[run].first);
        if (!runs_[run].changed)
            continue;
        const int row = run_rows_[run];
        uint32_t *out = run_lines_.data() + run * width;
        if (row < 0) {
            std::fill(out, out + width, opaque_black);
            continue;
        }
        const uint8_t *pixels = display.frame_buffer + row * pc::screen_width;
        for (size_t x = 0; x < width; ++x)
            out[x] = colours_[pixels[x]];
    }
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
