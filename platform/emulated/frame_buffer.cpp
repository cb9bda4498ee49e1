#include "platform/emulated/frame_buffer.h"

#include <string.h>

namespace {

constexpr uint32_t displayed_bytes = uint32_t{pc::screen_width} * pc::screen_height;

// Marks the displayed rows among bytes [first, end) of the segment.
void mark_written(frame_buffer &memory, uint32_t first, uint32_t end)
{
    end = end < displayed_bytes ? end : displayed_bytes;
    if (first >= end)
        return;
    for (uint32_t row = first / pc::screen_width; row <= (end - 1) / pc::screen_width; ++row)
        memory.rows_written[row] = true;
}

} // namespace

void frame_buffer_clear(frame_buffer &memory)
{
    memset(memory.bytes, 0, sizeof memory.bytes);
    mark_written(memory, 0, displayed_bytes);
}

void frame_buffer_store_byte(frame_buffer &memory, uint16_t offset, uint8_t value)
{
    memory.bytes[offset] = value;
    if (offset < displayed_bytes)
        memory.rows_written[offset / pc::screen_width] = true;
}

void frame_buffer_move(frame_buffer &memory, uint16_t destination, uint16_t source, uint16_t words)
{
    const uint32_t bytes = 2u * words;
    if (destination + bytes <= 0x10000) {
        mark_written(memory, destination, destination + bytes);
    } else {
        mark_written(memory, destination, 0x10000);
        mark_written(memory, 0, destination + bytes - 0x10000);
    }
    // A forward copy to a lower address, or one that doesn't overlap, reads
    // every byte before writing it: memmove gives the same result.
    const bool no_wrap = source + bytes <= 0x10000 && destination + bytes <= 0x10000;
    if (no_wrap && (destination <= source || destination >= source + bytes)) {
        memmove(memory.bytes + destination, memory.bytes + source, bytes);
        return;
    }
    // Otherwise each word may read what an earlier one wrote: copy as the
    // CPU does.
    for (uint32_t i = 0; i < bytes; i += 2) {
        const uint8_t low = memory.bytes[static_cast<uint16_t>(source + i)];
        const uint8_t high = memory.bytes[static_cast<uint16_t>(source + i + 1)];
        memory.bytes[static_cast<uint16_t>(destination + i)] = low;
        memory.bytes[static_cast<uint16_t>(destination + i + 1)] = high;
    }
}
