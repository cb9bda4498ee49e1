#include "frontends/desktop/desktop_host.h"

#include <SDL.h>

#include "frontends/common/vga_timing.h"
#include "frontends/desktop/keyboard.h"
#include "platform/emulated/machine.h"

namespace {

// With vsync the present itself waits for the refresh; the pacer then only
// keeps the run from getting ahead, waking half a frame early.
int64_t pacer_lead_ns(const display_window &window)
{
    return window.paced_by_vsync() ? vga_frame_start_ns(1) / 2 : 0;
}

void follow_keyboard(emulated_pc &pc)
{
    const bios_keyboard_flags flags = keyboard_flags_for(SDL_GetModState());
    set_keyboard_flags(pc, flags.flags, flags.flags_2);
}

} // namespace

desktop_host::desktop_host(display_window &window) : window_(window), pacer_(pacer_lead_ns(window)) {}

void desktop_host::on_power_on(emulated_pc &pc)
{
    // The keys already held count; events, a quit among them, wait for the
    // first frame, since the program has not started yet.
    SDL_PumpEvents();
    follow_keyboard(pc);
    pacer_.start();
}

void desktop_host::on_retrace_poll(emulated_pc &pc)
{
    pacer_.wait_for_next_frame();
    window_.show(take_display_snapshot(pc));
    handle_events();
    follow_keyboard(pc);
    frame_clock_advance(pc.clock);
}

void desktop_host::handle_events()
{
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        if (event.type == SDL_QUIT)
            end_program(0);
        if (event.type == SDL_WINDOWEVENT)
            window_.handle(event.window);
        if (event.type == SDL_KEYDOWN && !event.key.repeat && toggles_fullscreen(event.key.keysym))
            window_.toggle_fullscreen();
    }
}
