// Lines [first, first + count) of a picture: its scan lines, or the rows a
// front end shows it on. Every range of lines and every run of them counts
// this way.
#pragma once

#include <algorithm>

struct line_span {
    int first = 0;
    int count = 0;

    int end() const { return first + count; }
    bool empty() const { return count <= 0; }
    // The span grown to take in `lines` as well, and what lies between.
    void take_in(const line_span &lines)
    {
        if (lines.empty())
            return;
        if (empty()) {
            *this = lines;
            return;
        }
        const int last = std::max(end(), lines.end());
        first = std::min(first, lines.first);
        count = last - first;
    }

    bool operator==(const line_span &) const = default;
};
