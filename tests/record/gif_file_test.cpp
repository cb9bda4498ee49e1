// The GIF encoder on its own: what each frame stores, its colour map, and a
// file that is never left half-written.
#include <gtest/gtest.h>

#include <filesystem>

#include "frontends/record/gif_file.h"
#include "tests/record/gif_reading.h"
#include "tests/support/temporary_directory.h"

namespace fs = std::filesystem;
using test_support::temporary_directory;

namespace {

class gif_file_test : public ::testing::Test {
public:
    // Counts whatever lies in the directory, subdirectories and temporary files included, so a
    // leftover shows up under any name.
    size_t entries() const
    {
        return static_cast<size_t>(std::distance(fs::directory_iterator(directory), fs::directory_iterator()));
    }

    // Must stay declared before directory: members are initialised in that order, and directory
    // takes its path from this one.
    const temporary_directory scratch{"scroller-gif"};
    const fs::path directory = scratch.path();
};

// Entry i gets the grey level i + offset, wrapped at 256: with offset 1, entry 9 is level 10 and
// entry 255 is level 0. A colour read back thus tells which index and which palette made it.
gif_palette grey_palette(int offset)
{
    gif_palette palette{};
    for (int i = 0; i < 256; ++i) {
        const auto level = static_cast<GifByteType>((i + offset) & 0xFF);
        palette.colours[i] = {level, level, level};
    }
    return palette;
}

TEST_F(gif_file_test, frames_store_what_changed_and_a_local_map_when_the_palette_did)
{
    const std::string path = (directory / "out.gif").string();
    std::vector<uint8_t> indexes(static_cast<size_t>(gif_width) * gif_height, 0);
    std::string error;
    gif_file file;
    ASSERT_TRUE(file.open(path, error)) << error;
    ASSERT_TRUE(file.add_frame(indexes.data(), grey_palette(0), 5, error)) << error;
    // Two single pixels, at (10, 70) and (200, 300). The stored area must be the smallest one
    // around both: 200 - 10 + 1 = 191 wide and 300 - 70 + 1 = 231 high.
    indexes[static_cast<size_t>(70) * gif_width + 10] = 9;
    indexes[static_cast<size_t>(300) * gif_width + 200] = 9;
    ASSERT_TRUE(file.add_frame(indexes.data(), grey_palette(0), 3, error)) << error;
    ASSERT_TRUE(file.add_frame(indexes.data(), grey_palette(0), 2, error)) << error; // nothing changed
    // Same indexes, other colours for 0 and 9 alike: every pixel changes.
    ASSERT_TRUE(file.add_frame(indexes.data(), grey_palette(1), 7, error)) << error;
    EXPECT_FALSE(fs::exists(path)) << "in place only when finished";
    ASSERT_TRUE(file.finish(error)) << error;
    EXPECT_EQ(entries(), 1u) << "no temporary file left";

    const gif_handle gif = read_gif(path);
    ASSERT_NE(gif, nullptr);
    EXPECT_EQ(gif->SWidth, 320);
    EXPECT_EQ(gif->SHeight, 400);
    ASSERT_EQ(gif->ImageCount, 4);
    EXPECT_TRUE(gif_loops_for_ever(gif.get()));
    ASSERT_NE(gif->SColorMap, nullptr);
    EXPECT_EQ(gif->SColorMap->ColorCount, 256);
    // Level 9 for entry 9 means that the global map is the first frame's palette.
    EXPECT_EQ(gif->SColorMap->Colors[9].Red, 9);

    struct frame_case {
        int left, top, width, height, delay;
        bool local_map;
    };
    // The third row is the frame without a change: it still takes one pixel, to carry its delay of
    // 2. Only the last has a map of its own, as the others use the global one.
    const frame_case frames[] = {
        {0, 0, 320, 400, 5, false},
        {10, 70, 191, 231, 3, false},
        {0, 0, 1, 1, 2, false},
        {0, 0, 320, 400, 7, true},
    };
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const GifImageDesc &area = gif->SavedImages[i].ImageDesc;
        EXPECT_EQ(area.Left, frames[i].left);
        EXPECT_EQ(area.Top, frames[i].top);
        EXPECT_EQ(area.Width, frames[i].width);
        EXPECT_EQ(area.Height, frames[i].height);
        EXPECT_EQ(gif_delay(gif.get(), i), frames[i].delay);
        EXPECT_EQ(area.ColorMap != nullptr, frames[i].local_map);
    }
    const std::vector<uint8_t> canvas = gif_canvas_after(gif.get(), 3);
    // Index 0 under the palette shifted by 1 is level 1, and index 9 in the line below is level
    // 10. The factor 3 there steps over RGB bytes.
    EXPECT_EQ(canvas[0], 1);
    EXPECT_EQ(canvas[(static_cast<size_t>(70) * gif_width + 10) * 3], 10);
}

TEST_F(gif_file_test, an_unfinished_or_empty_file_leaves_nothing)
{
    const std::vector<uint8_t> indexes(static_cast<size_t>(gif_width) * gif_height, 0);
    std::string error;
    {
        // The inner block ends the object's life with a frame added but no finish, so the count
        // after it sees what the destructor leaves.
        gif_file file;
        ASSERT_TRUE(file.open((directory / "dropped.gif").string(), error));
        ASSERT_TRUE(file.add_frame(indexes.data(), grey_palette(0), 2, error));
    }
    EXPECT_EQ(entries(), 0u);

    gif_file empty;
    ASSERT_TRUE(empty.open((directory / "empty.gif").string(), error));
    // A file without frames can't be finished. The object is still alive at the count below, so
    // finish itself must have cleared up.
    EXPECT_FALSE(empty.finish(error));
    EXPECT_NE(error.find("empty.gif"), std::string::npos) << error;
    EXPECT_EQ(entries(), 0u);

    // Made only after the counts above, which would include it.
    fs::create_directory(directory / "a directory");
    gif_file onto_directory;
    EXPECT_FALSE(onto_directory.open((directory / "a directory").string(), error));
    EXPECT_NE(error.find("not a regular file"), std::string::npos) << error;
    gif_file nowhere;
    // A missing parent folder is reported by open, before any frame is made.
    EXPECT_FALSE(nowhere.open((directory / "missing" / "out.gif").string(), error));
    EXPECT_NE(error.find("No such file"), std::string::npos) << error;
}

} // namespace
