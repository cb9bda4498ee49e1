#include "frontends/desktop/monotonic_clock.h"

#include <errno.h>
#include <linux/sched.h>
#include <linux/sched/types.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include "frontends/common/vga_timing.h"

namespace {

// The shortest slice the kernel grants: enough for a frame's hand-over to
// the display, which is all that has to follow a wake-up at once.
constexpr uint64_t prompt_slice_ns = 100'000;

} // namespace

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

void ask_for_prompt_wake_ups()
{
    // Only the slice changes: a thread started under nice, chrt or another
    // policy keeps what it was given. Older kernels read no slice in
    // sched_runtime for the normal policy and change nothing.
    sched_attr attributes{};
    if (syscall(SYS_sched_getattr, 0, &attributes, sizeof attributes, 0) != 0 ||
        attributes.sched_policy != SCHED_NORMAL)
        return;
    attributes.size = sizeof attributes;
    attributes.sched_runtime = prompt_slice_ns;
    syscall(SYS_sched_setattr, 0, &attributes, 0);
}
