// memset and memcpy as string instructions. DS = ES = SS in the program's
// segment, so ES:DI reaches the same bytes a C++ pointer does.
#include "platform/dos/runtime.h"

void *memset(void *destination, int value, size_t count)
{
    void *cursor = destination;
    asm volatile("rep stosb %%al, %%es:(%%di)" : "+D"(cursor), "+c"(count) : "a"(value) : "memory");
    return destination;
}

void *memcpy(void *destination, const void *source, size_t count)
{
    void *cursor = destination;
    asm volatile("rep movsb (%%si), %%es:(%%di)"
                 : "+D"(cursor), "+S"(source), "+c"(count)
                 :
                 : "memory");
    return destination;
}
