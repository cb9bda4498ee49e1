// The program's figures that the bench's scripts judge by, as one JSON
// object on standard output, so that they are taken from where they are
// defined instead of being written again.
#include <stdio.h>

#include "frontends/common/vga_timing.h"
#include "platform/pc.h"
#include "scroller/band.h"
#include "scroller/frame_loop.h"
#include "shell/font_loader.h"

int main()
{
    printf("{\n"
           "  \"full_run_retraces\": %d,\n"
           "  \"font_file_size\": %d,\n"
           "  \"input_status_1_port\": %d,\n"
           "  \"vertical_retrace_bit\": %d,\n"
           "  \"band_rows\": %d,\n"
           "  \"band_words_per_row\": %d,\n"
           "  \"vga_dot_clock_hz\": %lld,\n"
           "  \"vga_dots_per_frame\": %lld\n"
           "}\n",
           full_run_retraces, font_file_size, pc::input_status_1_port, pc::vertical_retrace_bit, band_rows,
           (pc::screen_width - band_step) / 2, static_cast<long long>(vga_dot_clock_hz),
           static_cast<long long>(vga_dots_per_frame));
    return 0;
}
