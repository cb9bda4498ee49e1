// What the software PC says changed between display snapshots, and the
// picture drawn again from it alone.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <vector>

#include "frontends/common/display_image.h"
#include "platform/emulated/machine.h"
#include "platform/pc.h"
#include "tests/fake_host.h"

namespace {

// Puts the machine in graphics mode with its pending changes already taken, so a test's first
// snapshot reports just what that test did. Without that last step in SetUp, the mode set would
// show up in the first case.
class display_changes_test : public ::testing::Test {
protected:
    void SetUp() override
    {
        power_on(pc, host);
        set_video_mode(pc::graphics_mode);
        take_display_snapshot(pc); // from here on, nothing has changed
    }

    // Turns the per-row flags into an ascending list of row numbers, so a failed comparison prints
    // which rows differ.
    std::vector<int> rows_written(const display_changes &changes) const
    {
        std::vector<int> rows;
        for (int row = 0; row < pc::screen_height; ++row)
            if (changes.rows[row])
                rows.push_back(row);
        return rows;
    }

    fake_host host;
    // The member shares its name with the namespace. Before :: the compiler looks only for
    // namespaces and types, so pc::graphics_mode still reaches the constant.
    emulated_pc &pc = the_pc();
};

TEST_F(display_changes_test, each_snapshot_tells_what_was_written_since_the_one_before)
{
    // The cases run in order on one machine and build on each other: the second store of 1 at the
    // same offset still has to report row 5, so a change means a write, not a different value.
    struct change_case {
        const char *name;
        std::function<void()> act;
        std::vector<int> rows;
        bool mode, dac, crtc;
    };
    // A row is the offset divided by 320: 63999 falls in row 199, the last, and 64000 is the first
    // byte past it. The move to 3 * 320 + 316 = 1276 covers 8 bytes, up to 1283, and row 4 starts
    // at 1280. The wrapping move writes FFFEh and FFFFh, both past the picture, then offsets 0 and
    // 1 in row 0. Rows that are only read from are not reported.
    const change_case cases[] = {
        {"nothing", [] {}, {}, false, false, false},
        {"a store", [] { frame_buffer_store(5 * 320 + 7, 1); }, {5}, false, false, false},
        {"the same value again", [] { frame_buffer_store(5 * 320 + 7, 1); }, {5}, false, false, false},
        {"the last displayed byte", [] { frame_buffer_store(63999, 1); }, {199}, false, false, false},
        {"past the displayed bytes", [] { frame_buffer_store(64000, 1); }, {}, false, false, false},
        {"a move across a row's end", [] { frame_buffer_move_words(3 * 320 + 316, 0, 4); }, {3, 4}, false, false,
         false},
        {"a move wrapping past FFFFh", [] { frame_buffer_move_words(0xFFFE, 100, 2); }, {0}, false, false, false},
        {"the band shift", [] {
             // 158 words are 316 bytes, so each row shifts left by 4 without reading from the next
             // row.
             for (int row = 4; row < 20; ++row)
                 frame_buffer_move_words(row * 320, row * 320 + 4, 158);
         }, {4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19}, false, false, false},
        {"a DAC write", [] { port_out(pc::dac_write_index_port, 3); port_out(pc::dac_data_port, 9); }, {}, false,
         true, false},
        {"the DAC index alone", [] { port_out(pc::dac_write_index_port, 3); }, {}, false, false, false},
        {"a CRTC register", [] {
             port_out(pc::crtc_index_port, pc::crtc_maximum_scan_line);
             port_out(pc::crtc_data_port, 0x50);
         }, {}, false, false, true},
        {"the CRTC index alone", [] { port_out(pc::crtc_index_port, 2); }, {}, false, false, false},
    };
    for (const change_case &c : cases) {
        SCOPED_TRACE(c.name);
        c.act();
        // Taking the snapshot also clears the changes, so it must happen exactly once per case.
        const display_snapshot display = take_display_snapshot(pc);
        EXPECT_EQ(rows_written(display.changes), c.rows);
        EXPECT_EQ(display.changes.mode, c.mode);
        EXPECT_EQ(display.changes.dac, c.dac);
        EXPECT_EQ(display.changes.crtc, c.crtc);
        EXPECT_EQ(display.changes.whole_picture(), c.mode || c.dac || c.crtc);
    }
}

TEST_F(display_changes_test, a_mode_set_changes_everything_and_changes_gather_until_taken)
{
    set_video_mode(pc::text_mode);
    display_snapshot display = take_display_snapshot(pc);
    EXPECT_TRUE(display.changes.mode);
    EXPECT_TRUE(display.changes.dac);
    EXPECT_TRUE(display.changes.crtc);
    EXPECT_EQ(rows_written(display.changes).size(), size_t{pc::screen_height});

    // Set again, the mode is the same: its memory and registers still change.
    set_video_mode(pc::text_mode);
    display = take_display_snapshot(pc);
    EXPECT_FALSE(display.changes.mode);
    EXPECT_TRUE(display.changes.dac && display.changes.crtc);

    // Without the clear, the mode set flags no rows, which leaves the single store visible on its
    // own.
    set_video_mode(pc::graphics_mode | pc::video_mode_no_clear);
    frame_buffer_store(10 * 320, 1);
    display = take_display_snapshot(pc);
    EXPECT_TRUE(display.changes.mode);
    EXPECT_EQ(rows_written(display.changes), std::vector<int>{10}) << "memory kept: only the row stored to";

    // A front end that lets snapshots go by gathers their changes.
    frame_buffer_store(20 * 320, 1);
    display_changes gathered = take_display_snapshot(pc).changes;
    port_out(pc::dac_write_index_port, 0);
    port_out(pc::dac_data_port, 1);
    frame_buffer_store(30 * 320, 1);
    // The second snapshot knows only row 30 and the DAC write; row 20 survives because add merges
    // into what was kept.
    gathered.add(take_display_snapshot(pc).changes);
    EXPECT_EQ(rows_written(gathered), (std::vector<int>{20, 30}));
    EXPECT_TRUE(gathered.dac);
    EXPECT_FALSE(gathered.mode || gathered.crtc);

    power_on(pc, host);
    EXPECT_TRUE(take_display_snapshot(pc).changes.whole_picture()) << "a fresh machine's first snapshot";
}

TEST_F(display_changes_test, the_picture_drawn_again_from_the_changes_equals_one_drawn_whole)
{
    // The fixed seed gives the same picture on every run, and varied pixels make a row left stale
    // likely to show.
    std::mt19937 random(3);
    for (int offset = 0; offset < 64000; ++offset)
        frame_buffer_store(static_cast<uint16_t>(offset), static_cast<uint8_t>(random()));
    rgb_image kept;
    EXPECT_EQ(update_display_image(take_display_snapshot(pc), kept).end(), vga_scan_lines) << "a new image: all of it";

    struct lines {
        int first, end; // [first, end)
    };
    // The steps build on each other too. At two lines a row, rows 4 and 9 give 4 * 2 = 8 up to 10
    // * 2 = 20: one span, which also takes in the untouched rows between.
    struct step {
        const char *name;
        std::function<void()> act;
        lines redrawn;
    };
    // Mode 13h's defaults show each row on two scan lines.
    const step steps[] = {
        {"nothing", [] {}, {0, 0}},
        {"rows 4 and 9", [] { frame_buffer_store(4 * 320 + 1, 200); frame_buffer_store(9 * 320, 201); }, {8, 20}},
        {"17 scan lines a row", [] {
             // The low five bits of 50h are 16, meaning 17 lines a row. 400 lines then show 24
             // rows, the last one cut short, and this holds for the steps that follow.
             port_out(pc::crtc_index_port, pc::crtc_maximum_scan_line);
             port_out(pc::crtc_data_port, 0x50);
         }, {0, 400}},
        {"a row past the 24 shown", [] { frame_buffer_store(150 * 320, 7); }, {0, 0}},
        {"the band", [] {
             // Rows 4 to 19 at 17 lines each: 4 * 17 = 68 up to 20 * 17 = 340.
             for (int row = 4; row < 20; ++row)
                 frame_buffer_move_words(row * 320, row * 320 + 4, 158);
         }, {68, 340}},
        {"a DAC entry", [] { port_out(pc::dac_write_index_port, 0); port_out(pc::dac_data_port, 63); }, {0, 400}},
    };
    for (const step &s : steps) {
        SCOPED_TRACE(s.name);
        s.act();
        const display_snapshot display = take_display_snapshot(pc);
        // Only kept carries over from step to step; whole is drawn afresh from the same snapshot,
        // so a changed line missing from the span makes the two differ.
        const line_span redrawn = update_display_image(display, kept);
        EXPECT_EQ(redrawn.first, s.redrawn.first);
        EXPECT_EQ(redrawn.end(), s.redrawn.end);
        rgb_image whole;
        render_display(display, whole);
        EXPECT_TRUE(kept == whole);
    }

    set_video_mode(pc::text_mode);
    const line_span text = update_display_image(take_display_snapshot(pc), kept);
    EXPECT_EQ(text.count, vga_scan_lines);
    EXPECT_EQ(kept.width, text_image_width);
    EXPECT_EQ(std::count(kept.pixels.begin(), kept.pixels.end(), 0), static_cast<long>(kept.pixels.size()));
}

} // namespace
