#include "loader/program_image.h"

#include <stdint.h>
#include <string.h>

// The linker's bounds of the section that platform/program_state.h names.
extern "C" uint8_t __start_program_state[];
extern "C" uint8_t __stop_program_state[];

void load_program_image()
{
    memset(__start_program_state, 0, static_cast<size_t>(__stop_program_state - __start_program_state));
    fill_font_buffer();
}
