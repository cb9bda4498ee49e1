// The host side that every front end shares: DOS files from the current
// directory and standard output, through POSIX.
#pragma once

#include "platform/emulated/host.h"

class posix_host : public pc_host {
public:
    // Finds the name as given, or else, as DOS would, an entry of the
    // directory that matches it without regard to case (the first in byte
    // order when there are several). Symbolic links are followed; what is
    // found must be a regular file that can be opened for reading, and the
    // open never waits.
    int open_file(const char *name) override;
    bool read_file(int file, uint8_t *buffer, uint16_t count) override;
    void close_file(int file) override;
    void write_standard_output(const uint8_t *bytes, size_t count) override;
};
