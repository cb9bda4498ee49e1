// What loading SCROLLER.COM leaves to do once start.S has found the machine
// fit: the static data that a hosted C++ program would find zeroed, and the
// font buffer's fill. The .COM file stores neither; both lie past its end.
#include <stddef.h>
#include <stdint.h>

#include "loader/program_image.h"
#include "platform/dos/runtime.h"
#include "shell/driver.h"

// From the linker script.
extern "C" uint8_t bss_start[];
extern "C" uint8_t bss_end[];

extern "C" [[noreturn]] void start_program()
{
    memset(bss_start, 0, static_cast<size_t>(bss_end - bss_start));
    fill_font_buffer();
    program_entry();
}
