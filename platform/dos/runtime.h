// The two library routines g++ may call on its own even in freestanding code.
#pragma once

#include <stddef.h>

extern "C" void *memset(void *destination, int value, size_t count);
extern "C" void *memcpy(void *destination, const void *source, size_t count);
