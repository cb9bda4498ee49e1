#include "scroller/frame_loop.h"

#include "platform/pc.h"
#include "scroller/band.h"
#include "scroller/display.h"
#include "scroller/message.h"
#include "scroller/renderer.h"

namespace {

// Returns as soon as the retrace bit reads 1, without waiting for it to be 0
// first: the frame's work outlasts the retrace pulse.
void wait_for_retrace()
{
    while ((port_in(pc::input_status_1_port) & pc::vertical_retrace_bit) == 0) {
    }
}

bool ctrl_and_alt_held()
{
    const uint16_t both = pc::keyboard_flag::ctrl | pc::keyboard_flag::alt;
    return (read_keyboard_flags() & both) == both;
}

} // namespace

void shift_band()
{
    // Forward word moves with the destination 4 bytes below the source read
    // every byte before it is overwritten.
    constexpr uint16_t words_per_row = (pc::screen_width - band_step) / 2;
    uint16_t row_start = band_first_row * pc::screen_width;
    for (uint16_t row = 0; row < band_rows; ++row) {
        frame_buffer_move_words(row_start, row_start + band_step, words_per_row);
        row_start += pc::screen_width;
    }
}

void run_scroller()
{
    set_up_display();
    message_done = 0;
    for (;;) {
        draw_next_column();
        shift_band();
        if (message_done == 1)
            return;
        wait_for_retrace();
        if (ctrl_and_alt_held())
            return;
    }
}
