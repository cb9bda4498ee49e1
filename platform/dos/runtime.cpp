// memset and memcpy as string instructions. DS = ES = SS in the program's
// segment, so ES:DI reaches the same bytes a C++ pointer does.
#include "platform/dos/runtime.h"

#include <stdint.h>

// With 16-bit addressing the string instructions count in CX alone, and no
// count the program passes reaches 64 KiB.

void *memset(void *destination, int value, size_t count)
{
    void *cursor = destination;
    uint16_t remaining = static_cast<uint16_t>(count);
    asm volatile("rep stosb %%al, %%es:(%%di)" : "+D"(cursor), "+c"(remaining) : "a"(value) : "memory");
    return destination;
}

void *memcpy(void *destination, const void *source, size_t count)
{
    void *cursor = destination;
    uint16_t remaining = static_cast<uint16_t>(count);
    asm volatile("rep movsb (%%si), %%es:(%%di)"
                 : "+D"(cursor), "+S"(source), "+c"(remaining)
                 :
                 : "memory");
    return destination;
}
