// scroller-record --webp as a user runs it: every frame, on the VGA's time,
// with other options alongside, and outputs that can't be written.
#include <gtest/gtest.h>

#include <signal.h>
#include <stdio.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "frontends/common/vga_timing.h"
#include "scroller/frame_loop.h"
#include "shell/font_loader.h"
#include "tests/record/webp_reading.h"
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

// The whole run at the VGA's rate: 1136 frames, 16 209 ms.
const int whole_run_ms = static_cast<int>(std::lround(full_run_retraces * 1000 / vga_frame_rate_hz));

// When the frame `retraces` after the first one starts, to the nearest
// millisecond.
int milliseconds_after(uint64_t retraces)
{
    // Rounding the absolute start, not adding up rounded durations, keeps the error within half a
    // millisecond however late the frame is. The first starts come out as 0, 14, 29 and 43 ms.
    return static_cast<int>(std::llround(vga_frame_start_ns(static_cast<int64_t>(retraces)) / 1e6));
}

// Must match the names the recorder gives its --png files, since expect_shows opens them by this
// name. The number is zero-padded to five digits, so retrace 5 gives frame-00005.png.
std::string png_name(uint64_t retrace)
{
    char name[32];
    snprintf(name, sizeof name, "frame-%05llu.png", static_cast<unsigned long long>(retrace));
    return name;
}

// Runs the recorder in a temporary directory of its own, which GoogleTest builds afresh for each
// test, with a font.dat already there. run() keeps the output and messages for the test to look
// at, and expect_shows compares a decoded animation with the PNG files written by the same run.
class recorder_webp : public ::testing::Test {
public:
    void SetUp() override { write_whole(directory / "font.dat", random_font(23)); }

    // `before` is shell to run first, in the same shell.
    int run(const std::string &arguments, const std::string &before = "")
    {
        // The recorder's path is in single quotes so that a space in it doesn't split the command.
        // Nothing is put between `before` and the command, so `before` has to end with its own
        // separator, as "ulimit -f 64; " does.
        const run_result result = run_shell(before + "'" SCROLLER_RECORD "' " + arguments, directory, run_limit);
        standard_output = result.standard_output;
        standard_error = result.standard_error;
        return result.exit_code;
    }

    webp_animation read_animation(const std::string &name)
    {
        // A file that can't be decoded becomes an animation with no frames, which the callers'
        // checks on the frames then report as a failure.
        return decode_webp(read_whole(directory / name)).value_or(webp_animation{});
    }

    // The animation shows each retrace listed from its own start until the
    // next one's (the last until `last_until`), as the PNG frame of that
    // retrace, and changes picture nowhere else.
    void expect_shows(const webp_animation &animation, const std::vector<uint64_t> &retraces, uint64_t last_until)
    {
        ASSERT_FALSE(animation.frames.empty());
        EXPECT_EQ(animation.width, 320);
        EXPECT_EQ(animation.height, 400);
        EXPECT_EQ(animation.loop_count, 0) << "plays for ever";
        // The animation's clock starts at the first retrace kept, not at the start of the run:
        // with a list that begins at 10, retrace 10 is at 0 ms.
        const uint64_t origin = retraces.front();
        size_t frame = 0;
        int frame_start = 0;
        for (size_t k = 0; k < retraces.size(); ++k) {
            SCOPED_TRACE("retrace " + std::to_string(retraces[k]));
            const int start = milliseconds_after(retraces[k] - origin);
            // A retrace stays on screen across the gap to the next one listed. With 15 followed by
            // 100 and an origin of 10, the picture must last from 71 to 1284 ms.
            const int end = milliseconds_after((k + 1 < retraces.size() ? retraces[k + 1] : last_until) - origin);
            // Skips the frames already over at `start`; the end of the last one skipped is where
            // the current one begins. `frame` only moves forward, so `retraces` must be in
            // ascending order.
            while (frame < animation.frames.size() && animation.frames[frame].end_ms <= start)
                frame_start = animation.frames[frame++].end_ms;
            ASSERT_LT(frame, animation.frames.size()) << "the animation ends before " << start << " ms";
            // A frame the same as the one before may add to its time, so
            // the frame shown may have begun earlier; it must not end early.
            ASSERT_LE(frame_start, start);
            ASSERT_GE(animation.frames[frame].end_ms, end) << "a change of picture inside the retrace's time";
            ASSERT_TRUE(animation.frames[frame].opaque);
            // The PNG files are numbered by the retrace in the run, so the origin is not
            // subtracted here.
            const std::optional<rgb_image> png = read_png(directory / "frames" / png_name(retraces[k]));
            ASSERT_TRUE(png.has_value());
            ASSERT_EQ(animation.frames[frame].rgb, png->pixels) << "not the picture --png writes";
        }
        // The loop lets a frame run past its retrace's end, so the exact length of the whole
        // animation is checked here.
        EXPECT_EQ(animation.frames.back().end_ms, milliseconds_after(last_until - origin));
    }

    // Must be declared before `directory`, which is initialised from it: members are initialised
    // in the order of their declaration.
    const temporary_directory scratch{"scroller-webp-run"};
    const fs::path directory = scratch.path();
    std::string standard_output;
    std::string standard_error;
};

TEST_F(recorder_webp, every_frame_is_the_png_frame_on_the_vgas_time)
{
    struct font_case {
        const char *name;
        std::string font;
        bool every_frame_differs; // the built message starts with spaces
    };
    // With the built font, equal pictures in a row may be merged, so only what is shown and when
    // is checked. The random glyphs make each picture differ, which lets the number of frames and
    // their durations be checked too.
    const font_case fonts[] = {
        {"the built font", read_whole(BUILT_FONT), false},
        {"random glyphs", random_font(29), true},
    };
    std::vector<uint64_t> every_retrace;
    for (uint64_t retrace = 1; retrace <= full_run_retraces; ++retrace)
        every_retrace.push_back(retrace);
    for (const font_case &c : fonts) {
        SCOPED_TRACE(c.name);
        // Without this, a PNG left by the font before could stand in for one this run failed to
        // write.
        fs::remove_all(directory / "frames");
        write_whole(directory / "font.dat", c.font);
        ASSERT_EQ(run("--webp run.webp --png frames --quiet"), 0) << standard_error;
        const webp_animation animation = read_animation("run.webp");
        // Retraces count from 1, so the last one ends where number full_run_retraces + 1 would
        // start, which makes the length exactly full_run_retraces frames.
        expect_shows(animation, every_retrace, full_run_retraces + 1);
        // A failed ASSERT inside expect_shows returns only from that function, so this has to be
        // asked again before back() is used.
        ASSERT_FALSE(animation.frames.empty());
        EXPECT_EQ(animation.frames.back().end_ms, whole_run_ms);
        if (!c.every_frame_differs)
            continue;
        EXPECT_EQ(animation.frames.size(), full_run_retraces);
        int previous_end = 0;
        for (const webp_frame &frame : animation.frames) {
            const int duration = frame.end_ms - previous_end;
            // A VGA frame lasts about 14.27 ms. Between rounded starts of 0, 14, 29 and 43 ms the
            // durations are 14, 15 and 14.
            ASSERT_TRUE(duration == 14 || duration == 15) << duration << " ms, ending at " << frame.end_ms;
            previous_end = frame.end_ms;
        }
    }
}

TEST_F(recorder_webp, frames_keeps_those_listed_each_shown_until_the_next)
{
    // Ctrl and Alt end the run at retrace 500, inside the last range.
    ASSERT_EQ(run("--webp part.webp --gif part.gif --png frames --frames 10-15,100,300-301,495-2000 "
                  "--keys 0:ctrl,500:ctrl+alt"),
              0)
        << standard_error;
    EXPECT_NE(standard_error.find("500 retraces"), std::string::npos) << standard_error;
    // The range 495-2000 is cut short at 500, where the run ends. The 501 below gives that last
    // picture the time of one retrace.
    const std::vector<uint64_t> kept = {10, 11, 12, 13, 14, 15, 100, 300, 301, 495, 496, 497, 498, 499, 500};
    expect_shows(read_animation("part.webp"), kept, 501);
    EXPECT_TRUE(fs::is_regular_file(directory / "part.gif"));
    // --frames limits the PNG files as well: 15 retraces kept, 15 files.
    EXPECT_EQ(sorted_file_names(directory / "frames").size(), kept.size());
}

TEST_F(recorder_webp, a_picture_that_never_changes_is_one_frame)
{
    write_whole(directory / "font.dat", std::string(font_file_size, '\0')); // black glyphs
    ASSERT_EQ(run("--webp black.webp --quiet"), 0) << standard_error;
    const webp_animation animation = read_animation("black.webp");
    ASSERT_EQ(animation.frames.size(), 1u);
    EXPECT_EQ(animation.frames[0].rgb, std::vector<uint8_t>(320 * 400 * 3, 0));
}

TEST_F(recorder_webp, a_terminal_sees_the_frames_counted)
{
    if (!program_on_path("script"))
        GTEST_SKIP() << "util-linux's script is not installed";
    // script gives the recorder a terminal for standard error.
    const run_result result =
        run_shell("script -qec \"'" SCROLLER_RECORD "' --webp run.webp\" /dev/null", directory, run_limit);
    // A root with no /dev/pts (a bare chroot) has no terminal to give.
    if (result.exit_code != 0 && result.standard_error.find("pseudo-terminal") != std::string::npos)
        GTEST_SKIP() << "script can't make a terminal here: " << result.standard_error;
    // script's -e option passes on the exit code of the command it ran, so this is the recorder's
    // own.
    ASSERT_EQ(result.exit_code, 0) << result.standard_error;
    const std::string all = std::to_string(full_run_retraces);
    // What the recorder writes to its terminal comes out on script's standard output, so the count
    // is looked for there and not in standard_error. The carriage return puts each count over the
    // one before.
    EXPECT_NE(result.standard_output.find("\rframe " + all + "/" + all), std::string::npos) << result.standard_output;
    EXPECT_TRUE(fs::is_regular_file(directory / "run.webp"));
}

TEST_F(recorder_webp, outputs_that_cannot_be_written_fail_and_leave_what_was_there)
{
    struct failure_case {
        const char *name;
        std::string arguments, before, message;
    };
    fs::create_directory(directory / "a directory");
    // A directory in the place of the fifth PNG makes that write fail when the run is already
    // under way.
    fs::create_directories(directory / "frames" / "frame-00005.png");
    write_whole(directory / "old.webp", "the old file");
    // In the size limit case the trap makes the shell ignore SIGXFSZ, and the recorder inherits
    // that. Otherwise the signal would end it before the write could return an error.
    const failure_case cases[] = {
        {"no such directory", "--webp missing/run.webp", "", "can't write missing/run.webp: No such file"},
        {"a directory", "--webp 'a directory'", "", "not a regular file"},
        // Past the size limit a write fails as on a full disk.
        {"file too large", "--webp old.webp", "trap '' XFSZ; ulimit -f 64; ", "can't write old.webp: File too large"},
        {"no frame reached", "--webp old.webp --frames 2000-3000", "", "no frame for old.webp"},
        {"a png fails on the way", "--webp old.webp --png frames", "", "can't write frames/frame-00005.png"},
        {"the gif fails", "--webp old.webp --gif 'a directory'", "", "not a regular file"},
    };
    // Taken after the set-up above, so that a temporary file left by a failed run shows up as a
    // difference.
    const std::vector<std::string> before = sorted_file_names(directory);
    for (const failure_case &c : cases) {
        SCOPED_TRACE(c.name);
        // Outputs that can't be written give 4, apart from the 2 for a bad command line below.
        EXPECT_EQ(run(c.arguments, c.before), 4);
        EXPECT_NE(standard_error.find(c.message), std::string::npos) << standard_error;
        EXPECT_EQ(sorted_file_names(directory), before);
        EXPECT_EQ(read_whole(directory / "old.webp"), "the old file");
    }
    EXPECT_EQ(run("--webp"), 2);
    EXPECT_NE(standard_error.find("option '--webp' needs a value"), std::string::npos) << standard_error;
}

TEST_F(recorder_webp, a_program_that_fails_before_its_first_frame_keeps_its_return_code)
{
    // With no font the program itself ends with return code 1, and the recorder must pass that on,
    // not the 4 of a failed output.
    fs::remove(directory / "font.dat");
    EXPECT_EQ(run("--webp run.webp --gif run.gif"), 1);
    EXPECT_NE(standard_error.find("no GIF or WebP written: the program ended with return code 1"), std::string::npos)
        << standard_error;
    EXPECT_TRUE(sorted_file_names(directory).empty());
}

TEST_F(recorder_webp, a_signal_mid_run_leaves_nothing_behind)
{
    write_whole(directory / "old.webp", "the old file");
    for (const int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal_number);
        child_process recorder;
        // Started directly and not through run(), which returns only when the recorder has ended,
        // too late to send it a signal.
        ASSERT_TRUE(recorder.start({.argv = {SCROLLER_RECORD, "--webp", "old.webp", "--quiet"}, .directory = directory}))
            << recorder.error();
        // The temporary file is there from the start of the run to its end.
        const auto give_up = std::chrono::steady_clock::now() + run_limit;
        // The third name is the temporary file, beside font.dat and old.webp. The loop also stops
        // if the recorder ends early or the time runs out, so the test can't hang.
        while (sorted_file_names(directory).size() < 3 && recorder.running() &&
               std::chrono::steady_clock::now() < give_up)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        recorder.signal(signal_number);
        // 130 for SIGINT, 143 for SIGTERM and 129 for SIGHUP, as a shell reports them.
        EXPECT_EQ(recorder.wait_for_exit(run_limit), 128 + signal_number);
        EXPECT_EQ(sorted_file_names(directory), (std::vector<std::string>{"font.dat", "old.webp"}));
        EXPECT_EQ(read_whole(directory / "old.webp"), "the old file");
    }
}

} // namespace
