// Which rows each of a few buffers lacks, where they take turns behind one
// window: only the rows that changed are drawn, into the buffer free at the
// time, so a buffer taken up again lacks what was drawn into the others
// meanwhile, and gets it from the one shown last, which has it all.
#pragma once

#include <stddef.h>

#include <vector>

#include "frontends/common/line_span.h"

class buffer_rows {
public:
    // Forgets every buffer; the ones added next are `rows` rows high.
    void reset(int rows);
    // A new buffer, lacking every row; returns its index.
    size_t add_buffer();

    // Buffer `drawn_into` has just had the rows `drawn` drawn into it, each
    // run `offset` rows down. Returns the rows it still lacks, to copy from
    // the buffer shown last, and notes `drawn` as lacking in the others.
    const std::vector<line_span> &drawn(size_t drawn_into, const std::vector<line_span> &drawn, int offset);

private:
    int rows_ = 0;
    std::vector<std::vector<bool>> lacking_;
    std::vector<line_span> to_copy_;
};
