// What the emulated PC needs from the program that runs it: time, files and
// standard output. Front ends implement it; the PC itself does no I/O.
#pragma once

#include <stddef.h>
#include <stdint.h>

struct emulated_pc;

class pc_host {
public:
    virtual ~pc_host() = default;

    // The machine stands at the DOS prompt, the program not yet started: the
    // host sets the keys already held.
    virtual void on_power_on(emulated_pc &pc) { (void)pc; }

    // The program read Input Status #1 and no frame boundary was pending:
    // it is waiting for the display. The host shows the frame, lets time
    // pass and advances the frame clock (or not: the program polls again).
    // It may also end the run by calling end_program.
    virtual void on_retrace_poll(emulated_pc &pc) = 0;

    // A file of the current directory, by its DOS name. Returns a host
    // handle of 0 or more, or -1 where DOS would set carry.
    virtual int open_file(const char *name) = 0;
    // Up to count bytes from the file's position on; false on failure.
    virtual bool read_file(int file, uint8_t *buffer, uint16_t count) = 0;
    virtual void close_file(int file) = 0;

    virtual void write_standard_output(const uint8_t *bytes, size_t count) = 0;
};
