/*
 * Rewrites one counter line on standard error and remembers its width so it can be blanked.
 */
#include "frontends/record/progress_line.h"

#include <stdio.h>
#include <unistd.h>

#include <algorithm>

namespace {

constexpr uint64_t frames_between_updates = 8;

} // namespace

progress_line::progress_line(bool wanted, uint64_t total)
    : enabled_(wanted && isatty(STDERR_FILENO)), total_(total)
{
}

void progress_line::update(uint64_t done)
{
    if (!enabled_ || done % frames_between_updates != 0)
        return;
    // The carriage return is counted by fprintf but fills no column, hence the minus 1.
    width_ = fprintf(stderr, "\rframe %llu/%llu", static_cast<unsigned long long>(done),
                     static_cast<unsigned long long>(std::max(done, total_))) - 1;
}

void progress_line::clear()
{
    // Pads an empty string to width_ spaces.
    if (enabled_ && width_ > 0)
        fprintf(stderr, "\r%*s\r", width_, "");
    width_ = 0;
}
