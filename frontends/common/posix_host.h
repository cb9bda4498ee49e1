// The host side that every front end shares: DOS files from the current
// directory and standard output, through POSIX.
#pragma once

#include "platform/emulated/host.h"

class posix_host : public pc_host {
public:
    // Finds the name as given, or else the one entry of the directory that
    // matches it without regard to case, as DOS would. Directories and
    // files that can't be opened for reading fail.
    int open_file(const char *name) override;
    bool read_file(int file, uint8_t *buffer, uint16_t count) override;
    void close_file(int file) override;
    void write_standard_output(const uint8_t *bytes, size_t count) override;
};
