// scroller-record --gif as a user runs it: the whole run, --frames, other
// options alongside, and outputs that can't be written.
#include <gtest/gtest.h>

#include <stdio.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "frontends/common/vga_timing.h"
#include "platform/emulated/dac_colours.h"
#include "scroller/display.h"
#include "scroller/frame_loop.h"
#include "shell/font_loader.h"
#include "tests/record/gif_reading.h"
#include "tests/support/child_process.h"
#include "tests/support/files.h"
#include "tests/support/png_picture.h"
#include "tests/support/random_bytes.h"
#include "tests/support/temporary_directory.h"

namespace fs = std::filesystem;
using namespace test_support;

namespace {

// Far more than a whole run with every frame written takes.
constexpr auto run_limit = std::chrono::minutes(2);

// The delay a browser plays between frames a and b: true time, whole
// centiseconds on a running total.
int expected_delay(uint64_t from, uint64_t until, uint64_t origin)
{
    // Rounds the time since origin, not each delay, so errors don't add up. At about 70 Hz, 2, 4,
    // 6 and 8 retraces are 2.9, 5.7, 8.6 and 11.4 centiseconds; they round to 3, 6, 9 and 11,
    // which gives delays of 3, 3, 3 and 2. The numbers are unsigned, so none may lie before
    // origin.
    auto centiseconds = [&](uint64_t n) { return std::lround((n - origin) * 100 / vga_frame_rate_hz); };
    // No delay goes below 2: a single retrace would round to 1. The 2L matches the long that
    // lround returns, as std::max wants one type.
    return std::max(2L, centiseconds(until) - centiseconds(from));
}

// Each test gets a directory of its own with a font in it. The recorder is started there, so
// relative names in its arguments land beside font.dat, and names() shows what a run left.
class recorder_gif : public ::testing::Test {
public:
    void SetUp() override { write_whole(directory / "font.dat", random_font(17)); }

    // `before` is shell to run first, in the same shell.
    int run(const std::string &arguments, const std::string &before = "")
    {
        // The path is joined in as a string literal and quoted against spaces. Whatever `before`
        // holds must end with its own separator, such as "; ".
        const run_result result = run_shell(before + "'" SCROLLER_RECORD "' " + arguments, directory, run_limit);
        standard_output = result.standard_output;
        standard_error = result.standard_error;
        return result.exit_code;
    }

    std::vector<std::string> names() const { return sorted_file_names(directory); }

    const temporary_directory scratch{"scroller-gif-run"};
    const fs::path directory = scratch.path();
    std::string standard_output;
    std::string standard_error;
};

// Empty when the file can't be read.
std::vector<uint8_t> read_png_rgb(const fs::path &path)
{
    // An empty result can't equal a canvas, so an unreadable picture fails the comparison.
    return read_png(path).value_or(rgb_image{}).pixels;
}

TEST_F(recorder_gif, the_whole_run_plays_at_the_vga_speed_and_shows_the_recorded_frames)
{
    const std::string whole_run = "1-" + std::to_string(full_run_retraces);
    ASSERT_EQ(run("--gif run.gif --png frames --frames " + whole_run + " --quiet"), 0) << standard_error;
    const gif_handle gif = read_gif((directory / "run.gif").string());
    ASSERT_NE(gif, nullptr);
    // Retraces 1, 3, ..., the last standing for itself and the one after.
    ASSERT_EQ(gif->ImageCount, full_run_retraces / 2);
    EXPECT_TRUE(gif_loops_for_ever(gif.get()));
    int total = 0;
    for (int i = 0; i < gif->ImageCount; ++i) {
        const int delay = gif_delay(gif.get(), i);
        // An ASSERT, so that a wrong speed stops at the first bad frame and doesn't report
        // hundreds.
        ASSERT_TRUE(delay == 2 || delay == 3) << "frame " << i << ": " << delay;
        total += delay;
        const GifImageDesc &area = gif->SavedImages[i].ImageDesc;
        if (i > 0) {
            EXPECT_EQ(area.ColorMap, nullptr) << "the palette never changes";
            EXPECT_GE(area.Top, 68) << "only the band changes";
            EXPECT_LE(area.Top + area.Height, 340);
        }
    }
    // Each delay may be off by a fraction, but as differences of one rounded running total they
    // must sum to the rounded length of the whole run.
    EXPECT_EQ(total, std::lround(full_run_retraces * 100 / vga_frame_rate_hz)) << "the whole run at the VGA rate";
    ASSERT_NE(gif->SColorMap, nullptr);
    const GifColorType entry_1 = gif->SColorMap->Colors[1];
    EXPECT_EQ(entry_1.Red, widen_dac_component(palette_table[1 * 3]));
    EXPECT_EQ(entry_1.Green, widen_dac_component(palette_table[1 * 3 + 1]));

    // GIF frame n shows retrace 2n + 1, so frame 40 is compared with frame-00081.png. The last
    // index, half the run less one, gives the run's last odd retrace.
    for (int frame : {0, 1, 40, 300, full_run_retraces / 2 - 1}) {
        SCOPED_TRACE(frame);
        char name[32];
        snprintf(name, sizeof name, "frame-%05d.png", 2 * frame + 1);
        // The canvas is built from all frames up to this one, so a wrong area in an earlier frame
        // shows here too.
        EXPECT_EQ(gif_canvas_after(gif.get(), frame), read_png_rgb(directory / "frames" / name));
    }
}

TEST_F(recorder_gif, frames_selects_what_is_kept_each_shown_until_the_next)
{
    // Retraces 11, 13, 15 and 101 are selected but get no frame: each falls to the one before it.
    // There is no --quiet, because the report on standard error is checked next.
    ASSERT_EQ(run("--gif part.gif --frames 10-15,16,100,101 --keys 0:ctrl,500:ctrl+alt"), 0) << standard_error;
    EXPECT_NE(standard_error.find("500 retraces"), std::string::npos) << standard_error;
    const gif_handle gif = read_gif((directory / "part.gif").string());
    ASSERT_NE(gif, nullptr);
    const uint64_t kept[] = {10, 12, 14, 16, 100};
    const uint64_t last_until = 102; // 100 stands for 101 too
    ASSERT_EQ(gif->ImageCount, 5);
    for (int i = 0; i < 5; ++i) {
        // Frame 16 stays up until 100, across the retraces that were not selected, so the gap is
        // played and not cut out.
        const uint64_t until = i + 1 < 5 ? kept[i + 1] : last_until;
        EXPECT_EQ(gif_delay(gif.get(), i), expected_delay(kept[i], until, 10)) << "frame " << i;
    }
}

TEST_F(recorder_gif, frames_that_stay_the_same_make_one_long_frame)
{
    write_whole(directory / "font.dat", std::string(font_file_size, '\0')); // black glyphs
    ASSERT_EQ(run("--gif black.gif --quiet"), 0) << standard_error;
    const gif_handle gif = read_gif((directory / "black.gif").string());
    ASSERT_NE(gif, nullptr);
    ASSERT_EQ(gif->ImageCount, 1);
    // One delay holds the whole run, 1621 centiseconds or about 16.2 seconds.
    EXPECT_EQ(gif_delay(gif.get(), 0), 1621);
}

TEST_F(recorder_gif, imagemagick_reads_it)
{
    if (!program_on_path("identify"))
        GTEST_SKIP() << "ImageMagick's identify is not installed (scripts/install-deps test installs it)";
    ASSERT_EQ(run("--gif run.gif --frames 1-200 --quiet"), 0) << standard_error;
    // Prints canvas size, frame size and delay, one line a frame. No shell is involved: identify
    // itself gets the backslash and n and turns them into a line break.
    const run_result identified =
        run_to_end({.argv = {"identify", "-format", "%W %H %w %h %T\\n", (directory / "run.gif").string()}}, run_limit);
    ASSERT_EQ(identified.exit_code, 0) << identified.standard_error;
    std::istringstream lines(identified.standard_output);
    std::string line;
    int frames = 0, total = 0;
    while (std::getline(lines, line)) {
        int canvas_width = 0, canvas_height = 0, width = 0, height = 0, delay = 0;
        ASSERT_EQ(sscanf(line.c_str(), "%d %d %d %d %d", &canvas_width, &canvas_height, &width, &height, &delay), 5)
            << line;
        EXPECT_EQ(canvas_width, 320);
        EXPECT_EQ(canvas_height, 400);
        ++frames;
        total += delay;
    }
    EXPECT_EQ(frames, 100);
    // The 100th frame starts at retrace 199 and stands for 200 too, so the time runs until 201.
    EXPECT_EQ(total, expected_delay(1, 201, 1));
}

TEST_F(recorder_gif, gif_needs_a_file_name)
{
    // A missing value and an empty one are refused alike, with 2 for wrong usage, where a failed
    // output returns 4.
    for (const char *arguments : {"--gif", "--gif ''"}) {
        SCOPED_TRACE(arguments);
        EXPECT_EQ(run(arguments), 2);
        EXPECT_NE(standard_error.find("option '--gif' needs a value"), std::string::npos) << standard_error;
    }
}

TEST_F(recorder_gif, outputs_that_cannot_be_written_fail_and_leave_nothing)
{
    struct failure_case {
        const char *name;
        std::string arguments, before, message;
    };
    fs::create_directory(directory / "a directory");
    // A directory where the picture of retrace 5 should go makes that write fail in the middle of
    // the run, whatever rights the user has.
    fs::create_directories(directory / "frames" / "frame-00005.png");
    // In the size limit case the trap matters: the signal for passing the limit would kill the
    // recorder, but ignored, which the child inherits, it lets the write return an error that can
    // be reported.
    const failure_case cases[] = {
        {"no such directory", "--gif missing/run.gif", "", "can't write missing/run.gif: No such file"},
        {"a directory", "--gif 'a directory'", "", "not a regular file"},
        // Past the size limit a write fails as on a full disk.
        {"file too large", "--gif run.gif", "trap '' XFSZ; ulimit -f 64; ", "can't write run.gif: File too large"},
        {"no frame reached", "--gif run.gif --frames 2000-3000", "", "no frame for run.gif"},
        {"a png fails on the way", "--gif run.gif --png frames", "", "can't write frames/frame-00005.png"},
    };
    // Taken after the directories above are made. All cases share it, so anything that one leaves
    // behind fails that case.
    const std::vector<std::string> before = names();
    for (const failure_case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(run(c.arguments, c.before), 4);
        EXPECT_NE(standard_error.find(c.message), std::string::npos) << standard_error;
        EXPECT_EQ(names(), before);
    }
}

} // namespace
