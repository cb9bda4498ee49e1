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
    size_t entries() const
    {
        return static_cast<size_t>(std::distance(fs::directory_iterator(directory), fs::directory_iterator()));
    }

    const temporary_directory scratch{"scroller-gif"};
    const fs::path directory = scratch.path();
};

gif_palette grey_palette(int offset)
{
    gif_palette palette{};
    for (int i = 0; i < 256; ++i) {
        const auto level = static_cast<GifByteType>((i + offset) & 0xFF);
        palette.colours[i] = {level, level, level};
    }
    return palette;
}

// A frame of gif_height lines, each of gif_width indexes.
struct indexes_frame {
    std::vector<uint8_t> indexes = std::vector<uint8_t>(static_cast<size_t>(gif_width) * gif_height, 0);

    gif_frame frame(const gif_palette &palette, gif_area changed, int delay)
    {
        gif_frame f{};
        for (int y = 0; y < gif_height; ++y)
            f.lines[y] = indexes.data() + static_cast<size_t>(y) * gif_width;
        f.changed = changed;
        f.palette = &palette;
        f.delay = delay;
        return f;
    }
};

TEST_F(gif_file_test, frames_store_the_area_they_change_and_a_local_map_when_the_palette_differs)
{
    const std::string path = (directory / "out.gif").string();
    indexes_frame picture;
    const gif_palette grey = grey_palette(0), other = grey_palette(1);
    std::string error;
    gif_file file;
    ASSERT_TRUE(file.open(path, error)) << error;
    // The first frame is whole whatever it is told: a decoder starts with
    // no canvas.
    ASSERT_TRUE(file.add_frame(picture.frame(grey, {5, 5, 1, 1}, 5), error)) << error;
    picture.indexes[static_cast<size_t>(70) * gif_width + 10] = 9;
    picture.indexes[static_cast<size_t>(300) * gif_width + 200] = 9;
    ASSERT_TRUE(file.add_frame(picture.frame(grey, {10, 70, 191, 231}, 3), error)) << error;
    ASSERT_TRUE(file.add_frame(picture.frame(grey, {}, 2), error)) << error; // nothing changed
    ASSERT_TRUE(file.add_frame(picture.frame(other, {0, 0, 320, 400}, 7), error)) << error;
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
    EXPECT_EQ(gif->SColorMap->Colors[9].Red, 9);

    struct frame_case {
        int left, top, width, height, delay;
        bool local_map;
    };
    const frame_case frames[] = {
        {0, 0, 320, 400, 5, false},
        {10, 70, 191, 231, 3, false},
        {0, 0, 1, 1, 2, false}, // a frame holds at least one pixel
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
    EXPECT_EQ(canvas[0], 1);
    EXPECT_EQ(canvas[(static_cast<size_t>(70) * gif_width + 10) * 3], 10);
    EXPECT_EQ(canvas[(static_cast<size_t>(300) * gif_width + 200) * 3], 10);
}

TEST_F(gif_file_test, an_unfinished_or_empty_file_leaves_nothing)
{
    indexes_frame picture;
    const gif_palette grey = grey_palette(0);
    std::string error;
    {
        gif_file file;
        ASSERT_TRUE(file.open((directory / "dropped.gif").string(), error));
        ASSERT_TRUE(file.add_frame(picture.frame(grey, {}, 2), error));
    }
    EXPECT_EQ(entries(), 0u);

    gif_file empty;
    ASSERT_TRUE(empty.open((directory / "empty.gif").string(), error));
    EXPECT_FALSE(empty.finish(error));
    EXPECT_NE(error.find("empty.gif"), std::string::npos) << error;
    EXPECT_EQ(entries(), 0u);

    fs::create_directory(directory / "a directory");
    gif_file onto_directory;
    EXPECT_FALSE(onto_directory.open((directory / "a directory").string(), error));
    EXPECT_NE(error.find("not a regular file"), std::string::npos) << error;
    gif_file nowhere;
    EXPECT_FALSE(nowhere.open((directory / "missing" / "out.gif").string(), error));
    EXPECT_NE(error.find("No such file"), std::string::npos) << error;
}

} // namespace
