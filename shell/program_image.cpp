/*
 * Puts the font buffer and the text cursor back to their values before a run.
 */
#include "shell/program_image.h"

#include <string.h>

#include "scroller/message.h"
#include "shell/font_loader.h"

void reset_program_image()
{
    memset(font_buffer, font_buffer_fill, sizeof font_buffer);
    // Null until program_entry points it at the text.
    message_start = nullptr;
    char_index = 0;
    glyph_column = 0;
    message_done = 0;
}
