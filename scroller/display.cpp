#include "scroller/display.h"

#include "platform/pc.h"

void stretch_rows()
{
    // Keep bits 7-5 of Maximum Scan Line; 16 in bits 4-0 shows each row on
    // 17 scan lines.
    port_out(pc::crtc_index_port, pc::crtc_maximum_scan_line);
    const uint8_t max_scan_line = port_in(pc::crtc_data_port);
    port_out(pc::crtc_data_port, (max_scan_line & pc::maximum_scan_line_other_bits) | scan_lines_per_row_less_one);
}

void set_up_display()
{
    // Set again although the driver already did: it clears the frame buffer
    // and reloads the default palette and CRTC values.
    set_video_mode(pc::graphics_mode);

    stretch_rows();

    // The DAC's index moves on after every third byte.
    port_out(pc::dac_write_index_port, 0);
    for (uint16_t i = 0; i < palette_entries * 3; ++i)
        port_out(pc::dac_data_port, palette_table[i]);
}
