// The crt look of a whole picture, as the tests' reference: the viewers
// light only the rows that changed, and must match this row for row.
#pragma once

#include "frontends/common/crt_look.h"
#include "frontends/common/rgb_image.h"

// A picture of scan lines (320 x 400, as render_display draws it) in the
// look, beams.rows() high: every output row lit from its two scan lines,
// each column from its own.
void light_picture(const rgb_image &scan_lines, const crt_beams &beams, rgb_image &out);
