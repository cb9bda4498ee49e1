/*
 * Holds the one emulated PC, powers it on, reports its display to front ends and runs the program
 * to its end. Writes to the display leave marks, which take_display_snapshot copies and then
 * clears, so the next snapshot reports only newer changes. The program ends by an exception that
 * unwinds to run_to_termination.
 */
#include "platform/emulated/machine.h"

#include <string.h>

#include "platform/emulated/host.h"
#include "platform/emulated/video_bios.h"
#include "platform/pc.h"

namespace {
// Zero-initialised before anything runs: no guard on every access.
emulated_pc machine;
} // namespace

emulated_pc &the_pc()
{
    return machine;
}

void power_on(emulated_pc &pc, pc_host &host)
{
    // Has to come first, as it also wipes the host pointer and the file table.
    memset(&pc, 0, sizeof pc);
    pc.host = &host;
    dos_reset(pc.dos);
    // video_mode_taken is still 0 here, so mode 03h differs from it and the first snapshot reports
    // a mode change.
    video_bios_set_mode(pc, pc::text_mode);
    host.on_power_on(pc);
}

void display_changes::add(const display_changes &later)
{
    for (int row = 0; row < pc::screen_height; ++row)
        rows[row] = rows[row] || later.rows[row];
    mode = mode || later.mode;
    dac = dac || later.dac;
    crtc = crtc || later.crtc;
}

display_snapshot look_at_display(const emulated_pc &pc)
{
    // The frame buffer and DAC are pointers into the live machine, so later writes show through
    // them; the other fields are copies.
    display_snapshot display{
        pc.video_mode,
        pc.video_memory.bytes,
        pc.dac.entries,
        pc.crtc.registers[pc::crtc_maximum_scan_line],
        {},
    };
    display.changes.mode = true;
    return display;
}

display_snapshot take_display_snapshot(emulated_pc &pc)
{
    display_snapshot display = look_at_display(pc);
    memcpy(display.changes.rows, pc.video_memory.rows_written, sizeof display.changes.rows);
    display.changes.mode = pc.video_mode != pc.video_mode_taken;
    display.changes.dac = pc.dac.written;
    display.changes.crtc = pc.crtc.written;
    memset(pc.video_memory.rows_written, 0, sizeof pc.video_memory.rows_written);
    pc.video_mode_taken = pc.video_mode;
    pc.dac.written = false;
    pc.crtc.written = false;
    return display;
}

void set_keyboard_flags(emulated_pc &pc, uint8_t flags, uint8_t flags_2)
{
    pc.bios_data.bytes[pc::keyboard_flags_offset] = flags;
    pc.bios_data.bytes[pc::keyboard_flags_2_offset] = flags_2;
}

void end_program(uint8_t return_code)
{
    throw program_ended{return_code};
}

int run_to_termination(emulated_pc &pc, void (*entry)())
{
    int return_code = 0;
    try {
        entry();
    } catch (const program_ended &end) {
        return_code = end.return_code;
    }
    // Reached both when entry returns, with code 0, and when it throws program_ended.
    dos_close_all(pc.dos, *pc.host);
    return return_code;
}
