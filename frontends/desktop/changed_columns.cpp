/*
 * Compares two rows word by word and gathers the differences into one open stretch of bytes. A
 * difference far enough past its end closes the stretch, which is then turned into pixel columns,
 * and opens the next; the last one is closed after the loops.
 */
#include "frontends/desktop/changed_columns.h"

#include <string.h>

#include <algorithm>

namespace {

// A gap narrower than this many bytes between two changed stretches is
// copied with them.
constexpr int merged_gap_bytes = 256;

} // namespace

void changed_columns(const uint8_t *now, const uint8_t *before, int width, int bytes,
                     std::vector<line_span> &spans)
{
    spans.clear();
    const size_t row_bytes = static_cast<size_t>(width) * bytes;
    size_t at = 0;
    int first_byte = -1, end_byte = 0;
    auto add = [&](size_t from, size_t to) {
        // A first_byte of -1 means no stretch is open yet. Stretches at bytes 40 to 48 and 200 to
        // 208 are 152 apart, so they become one, 40 to 208.
        if (first_byte >= 0 && static_cast<int>(from) - end_byte < merged_gap_bytes) {
            end_byte = static_cast<int>(to);
            return;
        }
        // The start rounds down and the end up to whole pixels: at 3 bytes a pixel, bytes 8 to 16
        // give first column 2 and count 4.
        if (first_byte >= 0)
            spans.push_back({first_byte / bytes, (end_byte + bytes - 1) / bytes - first_byte / bytes});
        first_byte = static_cast<int>(from);
        end_byte = static_cast<int>(to);
    };
    auto word = [](const uint8_t *bytes_at) {
        // Copied rather than read through a cast pointer, since a row need not be aligned for
        // 64-bit reads.
        uint64_t value;
        memcpy(&value, bytes_at, sizeof value);
        return value;
    };
    // 32 bytes at a time where they are the same, which most are, then
    // eight at a time.
    for (; at + 32 <= row_bytes; at += 32) {
        if ((word(now + at) ^ word(before + at)) == 0 && (word(now + at + 8) ^ word(before + at + 8)) == 0 &&
            (word(now + at + 16) ^ word(before + at + 16)) == 0 && (word(now + at + 24) ^ word(before + at + 24)) == 0)
            continue;
        for (size_t part = at; part < at + 32; part += 8)
            if (word(now + part) != word(before + part))
                add(part, part + 8);
    }
    for (; at + 8 <= row_bytes; at += 8)
        if (word(now + at) != word(before + at))
            add(at, at + 8);
    // Fewer than eight bytes are left, too few for a word without reading past the row.
    if (at < row_bytes && memcmp(now + at, before + at, row_bytes - at) != 0)
        add(at, row_bytes);
    if (first_byte >= 0) {
        const int first = first_byte / bytes;
        spans.push_back({first, std::min(width, (end_byte + bytes - 1) / bytes) - first});
    }
}
