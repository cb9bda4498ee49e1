// Where a row of pixels differs from the row it replaces: what the window
// sends its X server of each changed row, and all the server copies. For
// the scroller that is the band's glyph edges, about a sixth of it.
#pragma once

#include <stdint.h>

#include <vector>

#include "frontends/common/line_span.h"

// The columns where a row of `width` pixels of `bytes` each differs from
// the row before, as spans left to right (first column, count). Spans
// closer than a few cache lines are one: a few pixels more to copy cost
// less than a request's rectangle more.
void changed_columns(const uint8_t *now, const uint8_t *before, int width, int bytes, std::vector<line_span> &spans);
