/*
 * Reads and sleeps on CLOCK_MONOTONIC in nanoseconds, which setting the system's time doesn't
 * move.
 */
#include "frontends/desktop/monotonic_clock.h"

#include <errno.h>
#include <time.h>

#include "frontends/common/vga_timing.h"

int64_t monotonic_now_ns()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * ns_per_second + now.tv_nsec;
}

void sleep_until_ns(int64_t when_ns)
{
    const timespec until{static_cast<time_t>(when_ns / ns_per_second), static_cast<long>(when_ns % ns_per_second)};
    // The deadline is absolute, so a sleep cut short by a signal just resumes towards the same
    // moment.
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
    }
}
