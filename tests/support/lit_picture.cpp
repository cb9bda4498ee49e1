/*
 * Lights each output row from the two scan lines its beam row names, and sizes the output to the
 * beams' rows, not the input's height.
 */
#include "tests/support/lit_picture.h"

void light_picture(const rgb_image &scan_lines, const crt_beams &beams, rgb_image &out)
{
    out.width = scan_lines.width;
    out.height = beams.rows();
    const size_t bytes = static_cast<size_t>(out.width) * 3;
    out.pixels.resize(bytes * static_cast<size_t>(out.height));
    // Gives null for a scan line outside the picture, so at() is never asked for one.
    auto line = [&](const beam_part &part) {
        return part.scan_line >= 0 && part.scan_line < scan_lines.height ? scan_lines.at(0, part.scan_line) : nullptr;
    };
    for (int y = 0; y < out.height; ++y) {
        const beam_row &row = beams.row(y);
        light_row(line(row.upper), beams.table(row.upper.table), line(row.lower), beams.table(row.lower.table),
                  out.pixels.data() + bytes * static_cast<size_t>(y), bytes);
    }
}
