#include "frontends/desktop/desktop_host.h"

#include <SDL.h>
#include <stdio.h>

#include "frontends/desktop/keyboard.h"
#include "frontends/desktop/monotonic_clock.h"
#include "platform/emulated/machine.h"

namespace {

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
    fprintf(stderr, "scroller: the display's refresh rate is unknown; --rate display goes at %d Hz\n",
            fallback_refresh_hz);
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
    started_ns_ = monotonic_now_ns();
    pacer_.start(started_ns_);
}

void desktop_host::on_retrace_poll(emulated_pc &pc)
{
    const frame_step step = pacer_.next_frame(monotonic_now_ns());
    // A frame dropped takes no snapshot: its changes go to the next one presented.
    if (step.present) {
        const int64_t due = pacer_.due_from_start_ns();
        sleep_until_ns(step.present_at_ns);
        const int64_t began = monotonic_now_ns();
        window_.present(take_display_snapshot(pc));
        const int64_t returned = monotonic_now_ns();
        pacer_.presented(began, returned);
        if (log_ != nullptr)
            log_->note(pacer_.frame(), due, returned - started_ns_);
    }
    handle_events();
    follow_keyboard(pc);
    frame_clock_advance(pc.clock);
}

void desktop_host::handle_events()
{
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        if (event.type == SDL_QUIT) {
            window_.exit_if_lost();
            end_program(0);
        }
        if (event.type == SDL_WINDOWEVENT)
            window_.handle(event.window);
        if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_DISPLAY_CHANGED)
            follow_display();
        if (event.type == SDL_KEYDOWN && !event.key.repeat && toggles_fullscreen(event.key.keysym))
            window_.toggle_fullscreen();
    }
}
