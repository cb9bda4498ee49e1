// The clock the window paces its frames by: the monotonic one, and a sleep
// on it that never ends early.
#pragma once

#include <stdint.h>

int64_t monotonic_now_ns();
void sleep_until_ns(int64_t when_ns);
// Asks the kernel to run the calling thread soon after each of its
// wake-ups, even on a CPU that another task is busy on: a short time slice,
// which lets a task that sleeps between frames cut in ahead of one that has
// not used its own turn up. It takes no more CPU, nor any privilege; a
// kernel that has no such slices (before Linux 6.12) goes on as before.
void ask_for_prompt_wake_ups();
