// The window's request for prompt wake-ups changes its time slice and
// nothing else it was started with.
#include <gtest/gtest.h>
#include <sched.h>
#include <stdio.h>
#include <sys/resource.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <fstream>
#include <optional>
#include <string>
#include <thread>

#include "frontends/desktop/monotonic_clock.h"

namespace {

// The calling thread's slice as the kernel reports it, where it does.
std::optional<long long> thread_slice_ns()
{
    std::ifstream file("/proc/thread-self/sched");
    for (std::string line; std::getline(file, line);) {
        long long slice;
        if (line.rfind("se.slice", 0) == 0 && sscanf(line.c_str(), "se.slice %*[ :] %lld", &slice) == 1)
            return slice;
    }
    return std::nullopt;
}

// Linux 6.12 and later keep a slice asked for under the normal policy.
bool kernel_keeps_slices()
{
    utsname name;
    int major = 0, minor = 0;
    return uname(&name) == 0 && sscanf(name.release, "%d.%d", &major, &minor) == 2 &&
           (major > 6 || (major == 6 && minor >= 12));
}

} // namespace

TEST(prompt_wake_ups, only_the_slice_of_a_normal_thread_changes)
{
    // Each case in a thread of its own, so the test process keeps its own.
    struct start_case {
        const char *name;
        int policy;
        int nice;
        bool slice_shortened;
    } cases[] = {
        {"normal", SCHED_OTHER, 0, true},
        {"niced", SCHED_OTHER, 7, true},
        {"batch", SCHED_BATCH, 3, false},
        {"idle", SCHED_IDLE, 0, false},
    };
    for (const start_case &c : cases) {
        std::thread([&] {
            const sched_param priority{};
            ASSERT_EQ(sched_setscheduler(0, c.policy, &priority), 0) << c.name;
            ASSERT_EQ(setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), c.nice), 0) << c.name;
            const std::optional<long long> before = thread_slice_ns();

            ask_for_prompt_wake_ups();

            EXPECT_EQ(sched_getscheduler(0), c.policy) << c.name;
            EXPECT_EQ(getpriority(PRIO_PROCESS, static_cast<id_t>(gettid())), c.nice) << c.name;
            const std::optional<long long> after = thread_slice_ns();
            if (!before || !after || !kernel_keeps_slices())
                return;
            if (c.slice_shortened)
                EXPECT_LT(*after, *before) << c.name;
            else
                EXPECT_EQ(*after, *before) << c.name;
        }).join();
    }
}
