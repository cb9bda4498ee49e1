#include "shell/font_loader.h"

#include "platform/pc.h"
#include "platform/program_state.h"

PROGRAM_STATE uint8_t font_buffer[font_file_size];

namespace {

// Line feed before carriage return: the program's defined failure text, byte
// for byte, which a redirected standard output receives unchanged.
const char font_failure_text[] = " SHIT ! \n\r$";

[[noreturn]] void report_font_failure()
{
    // Text mode first, so the message is still on the console afterwards.
    set_video_mode(pc::text_mode);
    display_string(font_failure_text);
    terminate(font_failure_return_code);
}

} // namespace

void load_font()
{
    uint16_t handle;
    if (!open_file_for_reading(font_file_name, &handle))
        report_font_failure();
    if (!read_file(handle, font_buffer, font_file_size))
        report_font_failure();
    // The file stays open: DOS closes it when the process ends.
}
