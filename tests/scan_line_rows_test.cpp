// Which frame-buffer row each scan line shows, and the runs of lines that
// show one row.
#include <gtest/gtest.h>

#include <vector>

#include "frontends/common/scan_line_rows.h"
#include "platform/pc.h"

namespace {

// Checks the division of the screen's scan lines into runs in two ways. One test walks the runs
// for each register value in both modes and compares line by line with
// frame_buffer_row_of_scan_line; the other holds the run count and the end runs to hand-worked
// numbers. runs_of copies the runs into a vector so that size, front and back can be asked of
// them. A row of -1 stands for lines that show no row.
std::vector<scan_line_run> runs_of(uint8_t mode, uint8_t maximum_scan_line)
{
    const scan_line_runs runs(mode, maximum_scan_line);
    return {runs.begin(), runs.end()};
}

TEST(scan_line_rows, the_runs_cover_every_line_once_each_the_longest_that_shows_one_row)
{
    // Every value the register can hold: bits 7-5 don't count, and 20h or
    // more lines a row leave lines past the last row that show none.
    for (const uint8_t mode : {pc::graphics_mode, pc::text_mode})
        for (int value = 0; value < 256; ++value) {
            SCOPED_TRACE(testing::Message() << "mode " << int{mode} << ", CRTC 09h " << value);
            const uint8_t maximum_scan_line = static_cast<uint8_t>(value);
            int line = 0;
            const scan_line_run *before = nullptr;
            for (const scan_line_run &run : scan_line_runs(mode, maximum_scan_line)) {
                ASSERT_EQ(run.first, line);
                ASSERT_GT(run.count, 0);
                for (int i = 0; i < run.count; ++i, ++line) {
                    const int row = mode == pc::graphics_mode ? frame_buffer_row_of_scan_line(maximum_scan_line, line)
                                                              : -1;
                    ASSERT_EQ(row, run.row) << "scan line " << line;
                }
                // The line-by-line check would also pass if one row's lines were split over two
                // runs; this is what makes each run the longest possible.
                if (before != nullptr) {
                    ASSERT_NE(before->row, run.row) << "two runs that show one row";
                }
                before = &run;
            }
            EXPECT_EQ(line, vga_scan_lines);
        }
}

TEST(scan_line_rows, rows_repeat_down_as_many_lines_as_crtc_09h_says)
{
    struct layout_case {
        const char *name;
        uint8_t mode, maximum_scan_line;
        int runs;
        scan_line_run first, last;
    };
    // Bits 4-0 hold the lines a row less one: 50h gives 10h, so 17 lines. 23 rows take 391 of the
    // 400 lines, and row 23 gets the 9 left, the 24th run. With 00h, 200 rows take 200 lines and
    // one blank run takes the rest: 201.
    const layout_case cases[] = {
        {"mode 13h's default, two lines a row", pc::graphics_mode, 0x41, 200, {0, 2, 0}, {398, 2, 199}},
        {"the scroller's 17 lines: row 23 cut short", pc::graphics_mode, 0x50, 24, {0, 17, 0}, {391, 9, 23}},
        {"one line a row, black below", pc::graphics_mode, 0x00, 201, {0, 1, 0}, {200, 200, -1}},
        {"the top bits set too", pc::graphics_mode, 0xE0, 201, {0, 1, 0}, {200, 200, -1}},
        {"32 lines a row", pc::graphics_mode, 0x1F, 13, {0, 32, 0}, {384, 16, 12}},
        {"text mode, not drawn", pc::text_mode, 0x4F, 1, {0, 400, -1}, {0, 400, -1}},
    };
    for (const layout_case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<scan_line_run> runs = runs_of(c.mode, c.maximum_scan_line);
        ASSERT_EQ(static_cast<int>(runs.size()), c.runs);
        EXPECT_EQ(runs.front(), c.first);
        EXPECT_EQ(runs.back(), c.last);
    }
}

} // namespace
