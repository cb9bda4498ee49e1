// What loading the program leaves to do before its entry: the static data
// that a hosted C++ program would find zeroed, and the font buffer's fill.
// The .COM file stores neither; both lie past its end.
#include <stddef.h>
#include <stdint.h>

#include "platform/dos/runtime.h"
#include "shell/driver.h"
#include "shell/font_loader.h"

// From the linker script.
extern "C" uint8_t bss_start[];
extern "C" uint8_t bss_end[];

extern "C" [[noreturn]] void start_program()
{
    memset(bss_start, 0, static_cast<size_t>(bss_end - bss_start));
    memset(font_buffer, font_buffer_fill, sizeof font_buffer);
    program_entry();
}
