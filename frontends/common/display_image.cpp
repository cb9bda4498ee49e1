/*
 * Turns a display snapshot into pixels, one run of scan lines at a time. Both RGB entry points
 * share one routine and differ only in whether it may skip unchanged lines. In graphics mode it
 * builds the colour table once per call, draws the first line of each run, copies that line over
 * the rest and reports the span it drew. The index version walks runs too, but copies frame-buffer
 * bytes without looking up colours.
 */
#include "frontends/common/display_image.h"

#include <string.h>

#include <algorithm>

namespace {

line_span draw_display(const display_snapshot &display, rgb_image &image, bool every_line)
{
    const bool graphics = display.video_mode == pc::graphics_mode;
    const int width = graphics ? graphics_image_width : text_image_width;
    // Skipped lines keep the pixels of the picture before, so this must compare sizes before they
    // are overwritten below. Going from 720-wide text to 320-wide graphics, for example, redraws
    // everything.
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

    rgb_colour colours[dac_entries];
    static_assert(sizeof colours[0] == 3);
    dac_colour_table(display.dac, colours);

    line_span drawn;
    const size_t line_bytes = static_cast<size_t>(width) * 3;
    for (const scan_line_run &run : scan_line_runs(display)) {
        // The first line answers for the whole run, since its lines all show one row.
        if (!every_line && !scan_line_changed(display, run.first))
            continue;
        // The span also covers skipped lines in between: two-line runs drawn at 0 and 10 give 12
        // lines from 0.
        drawn.take_in({run.first, run.count});
        uint8_t *out = image.pixels.data() + static_cast<size_t>(run.first) * line_bytes;
        if (run.row < 0) {
            memset(out, 0, line_bytes);
        } else {
            const uint8_t *pixels = display.frame_buffer + run.row * pc::screen_width;
            for (int x = 0; x < width; ++x)
                memcpy(out + 3 * x, &colours[pixels[x]], 3);
        }
        for (int line = 1; line < run.count; ++line)
            memcpy(out + line * line_bytes, out, line_bytes);
    }
    return drawn;
}

} // namespace

void render_display(const display_snapshot &display, rgb_image &image)
{
    draw_display(display, image, true);
}

void render_display_indexes(const display_snapshot &display, std::vector<uint8_t> &indexes)
{
    indexes.resize(static_cast<size_t>(graphics_image_width) * vga_scan_lines);
    for (const scan_line_run &run : scan_line_runs(pc::graphics_mode, display.maximum_scan_line)) {
        uint8_t *out = indexes.data() + static_cast<size_t>(run.first) * graphics_image_width;
        const size_t bytes = static_cast<size_t>(run.count) * graphics_image_width;
        if (run.row < 0)
            memset(out, 0, bytes);
        else
            for (int line = 0; line < run.count; ++line)
                memcpy(out + line * graphics_image_width, display.frame_buffer + run.row * pc::screen_width,
                       graphics_image_width);
    }
}

line_span update_display_image(const display_snapshot &display, rgb_image &image)
{
    return draw_display(display, image, false);
}
