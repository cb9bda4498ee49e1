#include "frontends/common/display_image.h"

#include <string.h>

#include <algorithm>

namespace {

scan_line_span draw_display(const display_snapshot &display, rgb_image &image, bool every_line)
{
    const bool graphics = display.video_mode == pc::graphics_mode;
    const int width = graphics ? graphics_image_width : text_image_width;
    every_line = every_line || image.width != width || image.height != vga_scan_lines;
    image.width = width;
    image.height = vga_scan_lines;
    image.pixels.resize(static_cast<size_t>(width) * vga_scan_lines * 3);
    if (!graphics) {
        if (!every_line && !display.changes.whole_picture())
            return {};
        std::fill(image.pixels.begin(), image.pixels.end(), 0);
        return {0, vga_scan_lines};
    }

    uint8_t colours[256][3];
    for (int i = 0; i < 256; ++i)
        for (int c = 0; c < 3; ++c)
            colours[i][c] = widen_dac_component(display.dac[i][c]);

    scan_line_span drawn{vga_scan_lines, 0};
    const size_t line_bytes = static_cast<size_t>(width) * 3;
    uint8_t *out = image.pixels.data();
    int previous_row = -2; // the row the line above was drawn from, if it was
    for (int line = 0; line < vga_scan_lines; ++line, out += line_bytes) {
        if (!every_line && !scan_line_changed(display, line)) {
            previous_row = -2;
            continue;
        }
        drawn.first = std::min(drawn.first, line);
        drawn.end = line + 1;
        const int row = frame_buffer_row_of_scan_line(display.maximum_scan_line, line);
        if (row == previous_row) {
            memcpy(out, out - line_bytes, line_bytes);
            continue;
        }
        previous_row = row;
        if (row < 0) {
            memset(out, 0, line_bytes);
            continue;
        }
        const uint8_t *pixels = display.frame_buffer + row * pc::screen_width;
        for (int x = 0; x < width; ++x)
            memcpy(out + 3 * x, colours[pixels[x]], 3);
    }
    return drawn.first < drawn.end ? drawn : scan_line_span{};
}

} // namespace

int frame_buffer_row_of_scan_line(uint8_t maximum_scan_line, int scan_line)
{
    const int row = scan_line / ((maximum_scan_line & pc::scan_lines_less_one_mask) + 1);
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

void render_display(const display_snapshot &display, rgb_image &image)
{
    draw_display(display, image, true);
}

void render_display_indexes(const display_snapshot &display, std::vector<uint8_t> &indexes)
{
    indexes.resize(static_cast<size_t>(graphics_image_width) * vga_scan_lines);
    for (int line = 0; line < vga_scan_lines; ++line) {
        const int row = frame_buffer_row_of_scan_line(display.maximum_scan_line, line);
        uint8_t *out = indexes.data() + static_cast<size_t>(line) * graphics_image_width;
        if (row < 0)
            memset(out, 0, graphics_image_width);
        else
            memcpy(out, display.frame_buffer + row * pc::screen_width, graphics_image_width);
    }
}

scan_line_span update_display_image(const display_snapshot &display, rgb_image &image)
{
    return draw_display(display, image, false);
}
