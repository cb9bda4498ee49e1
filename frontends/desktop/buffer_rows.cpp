/*
 * Keeps one flag per row for each buffer, true while the buffer lacks that row, and turns the
 * flags of the buffer just drawn into runs of rows to copy.
 */
#include "frontends/desktop/buffer_rows.h"

#include <algorithm>

void buffer_rows::reset(int rows)
{
    rows_ = rows;
    lacking_.clear();
}

size_t buffer_rows::add_buffer()
{
    lacking_.emplace_back(static_cast<size_t>(rows_), true);
    return lacking_.size() - 1;
}

const std::vector<line_span> &buffer_rows::drawn(size_t drawn_into, const std::vector<line_span> &drawn, int offset)
{
    std::vector<bool> &lacking = lacking_[drawn_into];
    for (const line_span &rows : drawn)
        std::fill_n(lacking.begin() + offset + rows.first, rows.count, false);
    // Neighbouring rows join into one run: lacking rows 2, 3 and 7 give {2, 2} and {7, 1}. The
    // list is reused, so the next call overwrites what this one returned.
    to_copy_.clear();
    for (int y = 0; y < rows_; ++y) {
        if (!lacking[static_cast<size_t>(y)])
            continue;
        if (!to_copy_.empty() && to_copy_.back().first + to_copy_.back().count == y)
            ++to_copy_.back().count;
        else
            to_copy_.push_back({y, 1});
    }
    // Counts the buffer as whole from here on, so the caller has to copy every row returned.
    std::fill(lacking.begin(), lacking.end(), false);
    for (size_t other = 0; other < lacking_.size(); ++other)
        if (other != drawn_into)
            for (const line_span &rows : drawn)
                std::fill_n(lacking_[other].begin() + offset + rows.first, rows.count, true);
    return to_copy_;
}
