#include "frontends/desktop/frame_pacer.h"

#include <errno.h>
#include <time.h>

#include "frontends/common/vga_timing.h"

namespace {

int64_t due_ns(const frame_schedule &schedule)
{
    return schedule.origin_ns + vga_frame_start_ns(schedule.frame);
}

void sleep_until(int64_t when_ns)
{
    timespec until{static_cast<time_t>(when_ns / 1'000'000'000), static_cast<long>(when_ns % 1'000'000'000)};
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
    }
}

} // namespace

int64_t monotonic_now_ns()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

int64_t advance_frame_schedule(frame_schedule &schedule, int64_t now_ns)
{
    ++schedule.frame;
    const int64_t late_limit = vga_frame_start_ns(frames_late_before_restart);
    if (now_ns - due_ns(schedule) > late_limit)
        schedule.origin_ns = now_ns - vga_frame_start_ns(schedule.frame);
    return due_ns(schedule);
}

void frame_pacer::start()
{
    schedule_ = frame_schedule{monotonic_now_ns(), 0};
}

void frame_pacer::wait_for_next_frame()
{
    const int64_t due = advance_frame_schedule(schedule_, monotonic_now_ns());
    sleep_until(due - early_ns_);
}
