// The GIF of a run, fed display snapshots as the software PC hands them
// over: each frame stores the area its changes show, changes of snapshots
// between kept frames count, and a picture that stays the same makes no
// frame of its own.
#include <gtest/gtest.h>

#include <functional>

#include "frontends/common/display_image.h"
#include "frontends/record/gif_recording.h"
#include "tests/record/gif_reading.h"
#include "tests/support/temporary_directory.h"

namespace {

// Mode 13h with each row on 17 scan lines, a grey DAC with entries 60 and
// 61 of one colour, and memory black but for entry 50 at row 2, column 100,
// and 61 at row 3, column 0.
struct fake_display {
    uint8_t memory[0x10000] = {};
    uint8_t dac[256][3];
    display_snapshot snapshot{};

    fake_display()
    {
        for (int i = 0; i < 256; ++i)
            dac[i][0] = dac[i][1] = dac[i][2] = static_cast<uint8_t>(i & pc::dac_component_mask);
        dac[61][0] = dac[61][1] = dac[61][2] = dac[60][0];
        memory[2 * pc::screen_width + 100] = 50;
        memory[3 * pc::screen_width] = 61;
        snapshot = {pc::graphics_mode, memory, dac, 16, {}};
        snapshot.changes.mode = snapshot.changes.dac = snapshot.changes.crtc = true;
    }

    void store(int row, int column, uint8_t value)
    {
        memory[row * pc::screen_width + column] = value;
        snapshot.changes.rows[row] = true;
    }
};

TEST(gif_recording, each_frame_stores_what_its_changes_show)
{
    const test_support::temporary_directory scratch("scroller-gif-recording");
    const std::string path = (scratch.path() / "run.gif").string();
    fake_display display;
    gif_recording recording;
    std::string error;
    ASSERT_TRUE(recording.open(path, error)) << error;

    struct step {
        const char *name;
        uint64_t retrace;
        std::function<void()> change;
        bool kept; // a frame of its own
        gif_area area;
        bool local_map;
    };
    const step steps[] = {
        {"the first", 1, [] {}, true, {0, 0, 320, 400}, false},
        {"between kept frames", 2, [&] { display.store(5, 10, 1); display.store(5, 12, 1); }, false, {}, false},
        {"kept, with what came between", 3, [] {}, true, {10, 85, 3, 17}, false},
        {"stored to without a change, and a row not shown", 5,
         [&] { display.store(7, 0, 0); display.store(30, 0, 9); }, false, {}, false},
        {"one DAC entry a pixel shows", 7,
         [&] {
             display.snapshot.changes.dac = true;
             display.dac[50][0] = 63;
         },
         true, {100, 34, 1, 17}, true},
        {"other indexes of the same colours", 9, [&] { display.store(3, 0, 60); }, true, {0, 0, 1, 1}, true},
        {"and back", 11, [&] { display.store(3, 0, 61); }, true, {0, 0, 1, 1}, true},
        // Rows move to other scan lines, and row 30 comes into the picture.
        {"8 scan lines a row", 13,
         [&] {
             display.snapshot.changes.crtc = true;
             display.snapshot.maximum_scan_line = 7;
         },
         true, {0, 16, 101, 232}, true},
    };
    std::vector<rgb_image> kept;
    for (const step &s : steps) {
        SCOPED_TRACE(s.name);
        s.change();
        ASSERT_TRUE(recording.add(s.retrace, display.snapshot, error)) << error;
        display.snapshot.changes = {};
        if (s.kept) {
            kept.emplace_back();
            render_display(display.snapshot, kept.back());
        }
    }
    ASSERT_TRUE(recording.finish(error)) << error;

    const gif_handle gif = read_gif(path);
    ASSERT_NE(gif, nullptr);
    ASSERT_EQ(gif->ImageCount, static_cast<int>(kept.size()));
    int frame = 0;
    for (const step &s : steps) {
        if (!s.kept)
            continue;
        SCOPED_TRACE(s.name);
        const GifImageDesc &area = gif->SavedImages[frame].ImageDesc;
        EXPECT_EQ(area.Left, s.area.left);
        EXPECT_EQ(area.Top, s.area.top);
        EXPECT_EQ(area.Width, s.area.width);
        EXPECT_EQ(area.Height, s.area.height);
        EXPECT_EQ(area.ColorMap != nullptr, s.local_map);
        EXPECT_TRUE(gif_canvas_after(gif.get(), frame) == kept[static_cast<size_t>(frame)].pixels);
        ++frame;
    }
    // The frame at 3 stands for 3 to 6: the one at 5 added to its time.
    EXPECT_EQ(gif_delay(gif.get(), 1), 6);
}

} // namespace
