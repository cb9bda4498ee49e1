// VGA memory as mode 13h sees it: the 64 KiB window at A000:0000, of which
// the first 64000 bytes are displayed. A 16-bit offset can't leave it.
#pragma once

#include <stdint.h>

#include "platform/pc.h"

struct frame_buffer {
    // On a cache line, as VGA memory is on a page: the band shift's
    // memmoves then run on the same alignment every pass.
    alignas(64) uint8_t bytes[0x10000];
    // The displayed rows stored to since a front end last took them, with
    // new values or not: front ends redraw these rows and no others.
    bool rows_written[pc::screen_height];
};

void frame_buffer_clear(frame_buffer &memory);
void frame_buffer_store_byte(frame_buffer &memory, uint16_t offset, uint8_t value);
// REP MOVSW, direction flag clear: word by word from the lowest address up,
// offsets wrapping at the end of the segment.
void frame_buffer_move(frame_buffer &memory, uint16_t destination, uint16_t source, uint16_t words);
