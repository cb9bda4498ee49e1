/*
 * Maps scan lines to frame-buffer rows, singly or as runs that together cover the picture from top
 * to bottom without gaps.
 */
#include "frontends/common/scan_line_rows.h"

#include <algorithm>

int frame_buffer_row_of_scan_line(uint8_t maximum_scan_line, int scan_line)
{
    const int row = scan_line / scan_lines_per_row(maximum_scan_line);
    return row < pc::screen_height ? row : -1;
}

int displayed_row(const display_snapshot &display, int scan_line)
{
    return display.video_mode == pc::graphics_mode ? frame_buffer_row_of_scan_line(display.maximum_scan_line, scan_line)
                                                   : -1;
}

bool scan_line_changed(const display_snapshot &display, int scan_line)
{
    if (display.changes.whole_picture())
        return true;
    const int row = displayed_row(display, scan_line);
    return row >= 0 && display.changes.rows[row];
}

scan_line_runs::scan_line_runs(uint8_t video_mode, uint8_t maximum_scan_line)
{
    int line = 0;
    if (video_mode == pc::graphics_mode) {
        const int per_row = scan_lines_per_row(maximum_scan_line);
        for (int row = 0; row < pc::screen_height && line < vga_scan_lines; ++row, line += per_row)
            runs_[count_++] = {line, std::min(per_row, vga_scan_lines - line), row};
    }
    if (line < vga_scan_lines)
        runs_[count_++] = {line, vga_scan_lines - line, -1};
}
