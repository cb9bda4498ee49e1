#include "frontends/desktop/desktop_host.h"

#include <SDL.h>
#include <stdio.h>

#include "frontends/common/display_image.h"
#include "frontends/common/png_file.h"
#include "frontends/desktop/keyboard.h"
#include "frontends/desktop/monotonic_clock.h"
#include "host/command_line.h"
#include "platform/emulated/machine.h"
#include "platform/pc.h"

namespace {

// How often a paused run looks for keys: soon enough to feel at once.
constexpr int64_t paused_poll_ns = 10'000'000;

void follow_keyboard(emulated_pc &pc)
{
    const bios_keyboard_flags flags = keyboard_flags_for(SDL_GetModState());
    set_keyboard_flags(pc, flags.flags, flags.flags_2);
}

} // namespace

desktop_host::desktop_host(display_window &window, const pacing_plan &plan, present_log *log)
    : window_(window), rate_(plan.rate), pacer_(plan.grid, window.paced_by_vsync()), log_(log)
{
    say_if_rate_unknown(plan);
}

void desktop_host::say_if_rate_unknown(const pacing_plan &plan)
{
    if (!plan.rate_unknown || said_rate_unknown_)
        return;
    report_line("the display's refresh rate is unknown; --rate display goes at " + std::to_string(fallback_refresh_hz) +
                " Hz");
    said_rate_unknown_ = true;
}

void desktop_host::follow_display()
{
    if (rate_ != frame_rate::display)
        return;
    const pacing_plan plan = plan_pacing(rate_, window_.refresh_hz());
    say_if_rate_unknown(plan);
    pacer_.change_grid(plan.grid);
}

void desktop_host::on_power_on(emulated_pc &pc)
{
    // The keys already held count; events, a quit among them, wait for the
    // first frame, since the program has not started yet.
    SDL_PumpEvents();
    follow_keyboard(pc);
    ask_for_prompt_wake_ups();
    started_ns_ = monotonic_now_ns();
    if (log_ != nullptr)
        log_->started(started_ns_);
    pacer_.start(started_ns_);
}

void desktop_host::on_retrace_poll(emulated_pc &pc)
{
    // A poll while held is the program waiting on in its retrace loop, not
    // a new frame.
    if (!pacer_.held())
        show_next_frame(pc);
    handle_events(pc);
    follow_keyboard(pc);
    if (!pause_.lets_frame_pass(pc.bios_data.bytes[pc::keyboard_flags_offset])) {
        pacer_.hold(monotonic_now_ns());
        // The picture holds, drawn again where the window needs it.
        if (window_changed_)
            window_.present(take_display_snapshot(pc));
        window_changed_ = false;
        // A short sleep, not SDL's wait for events: SDL 2.26 answers events
        // that come during its wait with a wake-up message to the window,
        // which can reach the X server after the window is gone and end a
        // finished run as a lost window.
        sleep_until_ns(monotonic_now_ns() + paused_poll_ns);
        return;
    }
    pacer_.release(monotonic_now_ns());
    frame_clock_advance(pc.clock);
}

void desktop_host::show_next_frame(emulated_pc &pc)
{
    const frame_step step = pacer_.next_frame(monotonic_now_ns());
    // A frame dropped takes no snapshot: its changes go to the next one presented.
    if (!step.present)
        return;
    const int64_t due = pacer_.due_from_start_ns();
    // The frame is drawn before the sleep, so that waking for it only
    // shows it: a busy machine that is slow to run the window again after
    // the wake-up then has the least to stretch.
    window_.prepare(take_display_snapshot(pc));
    window_changed_ = false;
    sleep_until_ns(step.present_at_ns);
    const int64_t began = monotonic_now_ns();
    window_.show();
    const int64_t returned = monotonic_now_ns();
    pacer_.presented(began, returned);
    if (log_ != nullptr)
        log_->note(pacer_.frame(), due, began - started_ns_, returned - started_ns_);
}

void desktop_host::handle_events(emulated_pc &pc)
{
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        if (event.type == SDL_QUIT) {
            window_.exit_if_lost();
            end_program(0);
        }
        if (event.type == SDL_WINDOWEVENT) {
            window_.handle(event.window);
            window_changed_ = true;
        }
        if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_DISPLAY_CHANGED)
            follow_display();
        if (event.type == SDL_KEYDOWN && !event.key.repeat)
            handle_key(pc, event.key.keysym);
    }
}

void desktop_host::handle_key(emulated_pc &pc, const SDL_Keysym &key)
{
    switch (window_key_action_for(key)) {
    case window_key_action::none:
        return;
    case window_key_action::toggle_fullscreen:
        window_.toggle_fullscreen();
        return;
    case window_key_action::save_picture:
        save_picture(pc);
        return;
    case window_key_action::toggle_pause:
        pause_.toggle();
        window_.set_paused(pause_.paused());
        return;
    case window_key_action::step:
        pause_.step();
        return;
    }
}

void desktop_host::save_picture(const emulated_pc &pc)
{
    char name[40];
    snprintf(name, sizeof name, "scroller-frame-%05lld.png", static_cast<long long>(pacer_.frame()));
    rgb_image image;
    render_display(look_at_display(pc), image);
    std::string error;
    if (write_png_file(name, image, error))
        report_line("the frame on screen is in " + std::string(name));
    else
        report_line(error);
}
