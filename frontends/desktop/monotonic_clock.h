// The clock the window paces its frames by: the monotonic one, and a sleep
// on it that never ends early.
#pragma once

#include <stdint.h>

int64_t monotonic_now_ns();
void sleep_until_ns(int64_t when_ns);
