// The 256 colours a font file's colour map holds: the scroller's palette for
// entries 0 to 47 and the mode-13h defaults after it, as a VGA shows them.
#pragma once

#include <stdint.h>

#include <array>

constexpr int colour_map_entries = 256;

// Red, green and blue of each entry, 8 bits each.
std::array<uint8_t, colour_map_entries * 3> scroller_colours();
