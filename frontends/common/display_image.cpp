#include "frontends/common/display_image.h"

#include <string.h>

int frame_buffer_row_of_scan_line(uint8_t maximum_scan_line, int scan_line)
{
    const int row = scan_line / ((maximum_scan_line & 0x1F) + 1);
    return row < 200 ? row : -1;
}

void render_display(const display_snapshot &display, rgb_image &image)
{
    image.height = vga_scan_lines;
    if (display.video_mode != 0x13) {
        image.width = text_image_width;
        image.pixels.assign(static_cast<size_t>(image.width) * image.height * 3, 0);
        return;
    }
    image.width = graphics_image_width;
    image.pixels.resize(static_cast<size_t>(image.width) * image.height * 3);

    uint8_t colours[256][3];
    for (int i = 0; i < 256; ++i)
        for (int c = 0; c < 3; ++c)
            colours[i][c] = widen_dac_component(display.dac[i][c]);

    uint8_t *out = image.pixels.data();
    const size_t line_bytes = static_cast<size_t>(image.width) * 3;
    int previous_row = -2;
    for (int line = 0; line < vga_scan_lines; ++line, out += line_bytes) {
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
        const uint8_t *pixels = display.frame_buffer + row * 320;
        for (int x = 0; x < 320; ++x)
            memcpy(out + 3 * x, colours[pixels[x]], 3);
    }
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
            memcpy(out, display.frame_buffer + row * 320, graphics_image_width);
    }
}
