/*
 * Carries one run from graphics mode to process exit; the font and message_start must be in place
 * before the scroller draws from them.
 */
#include "shell/driver.h"

#include "platform/pc.h"
#include "scroller/frame_loop.h"
#include "scroller/message.h"
#include "shell/font_loader.h"

void program_entry()
{
    select_frame_buffer();
    set_video_mode(pc::graphics_mode);
    load_font();
    message_start = scroll_message;
    run_scroller();
    restore_text_and_exit();
}

void restore_text_and_exit()
{
    set_video_mode(pc::text_mode);
    terminate(0);
}
