// "frame 500/1136" on standard error, rewritten in place, while frames are
// being written: only when standard error is a terminal.
#pragma once

#include <stdint.h>

class progress_line {
public:
    progress_line(bool wanted, uint64_t total);
    // Writes "frame done/total" over the line, every few frames.
    void update(uint64_t done);
    // Leaves the line blank for what follows.
    void clear();

private:
    bool enabled_;
    uint64_t total_;
    int width_ = 0; // of the text last written
};
