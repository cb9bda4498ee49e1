// The software PC: plain state, one part per port group, and the host that
// drives it. platform/pc.h operates on the one instance, the_pc().
#pragma once

#include <stdint.h>

#include "platform/emulated/bios_data.h"
#include "platform/emulated/crtc.h"
#include "platform/emulated/dac.h"
#include "platform/emulated/dos.h"
#include "platform/emulated/frame_buffer.h"
#include "platform/emulated/input_status.h"
#include "platform/pc.h"

class pc_host;

struct emulated_pc {
    uint8_t video_mode;
    uint8_t video_mode_taken; // as the last display snapshot had it
    frame_buffer video_memory;
    vga_crtc crtc;
    vga_dac dac;
    frame_clock clock;
    bios_data_area bios_data;
    dos_state dos;
    pc_host *host;
};

emulated_pc &the_pc();

// The machine as it stands at the DOS prompt: text mode 03h, keys up, the
// frame clock at 0, no file open.
void power_on(emulated_pc &pc, pc_host &host);

// What may look different since the snapshot before: the frame-buffer rows
// stored to, and whether the mode changed or the DAC or the CRTC was written.
// A front end that keeps its last picture redraws those rows alone, or all
// of it when the rest changed.
struct display_changes {
    bool rows[pc::screen_height];
    bool mode;
    bool dac;
    bool crtc;

    bool whole_picture() const { return mode || dac || crtc; }
    // Gathers the changes of snapshots a front end let go by.
    void add(const display_changes &later);
};

// What a front end shows: the picture's inputs and nothing of the program.
struct display_snapshot {
    uint8_t video_mode;
    const uint8_t *frame_buffer;     // 64000 displayed bytes, row r at 320 r
    const uint8_t (*dac)[3];         // 256 entries, 6-bit components
    uint8_t maximum_scan_line;       // CRTC 09h
    display_changes changes;         // since the snapshot taken before
};

// The display as it stands, with what changed since the last time it was
// taken; the next snapshot's changes start from here. The first snapshot
// after power_on changes everything.
display_snapshot take_display_snapshot(emulated_pc &pc);

// The display as it stands, for a picture of it on the side (the window's
// picture key): the changes stay for the next snapshot taken, and this one
// says everything changed.
display_snapshot look_at_display(const emulated_pc &pc);

// The keyboard flag bytes 0417h and 0418h, as the BIOS would keep them.
void set_keyboard_flags(emulated_pc &pc, uint8_t flags, uint8_t flags_2);

// Thrown by terminate (INT 21h, AH = 4Ch) or by end_program, caught by
// run_to_termination: the end of the program's flow.
struct program_ended {
    uint8_t return_code;
};

// A host's way to end the run at once, e.g. when its window is closed.
[[noreturn]] void end_program(uint8_t return_code);

// Runs entry on the_pc() until it terminates, and returns the return code.
// The caller has powered the machine on and readied the program's image.
int run_to_termination(emulated_pc &pc, void (*entry)());
