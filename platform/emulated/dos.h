// The DOS services the program calls: open for reading, read, "$"-ended
// text to standard output, terminate. Files go through the host.
#pragma once

#include <stdint.h>

class pc_host;

constexpr int dos_max_open_files = 16;
constexpr uint16_t dos_first_file_handle = 5; // after the five standard handles

struct dos_state {
    int open_files[dos_max_open_files]; // host handles, -1 where free
};

void dos_reset(dos_state &dos);
// Returns false (carry set) for a bad name, a missing or unreadable file, or
// a full handle table.
bool dos_open_for_reading(dos_state &dos, pc_host &host, const char *name, uint16_t *handle);
bool dos_read(dos_state &dos, pc_host &host, uint16_t handle, uint8_t *buffer, uint16_t count);
// The text runs to its "$", but never past the end of a 64 KiB segment.
void dos_display_string(pc_host &host, const char *text);
// What DOS does for every file still open when a process ends.
void dos_close_all(dos_state &dos, pc_host &host);
