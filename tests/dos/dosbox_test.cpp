// SCROLLER.COM on an emulated PC that is not ours: DOSBox, as a 386 with an
// S3 VGA card or another of its video machines. Without a window where only the return code, the output and
// the time count; under Xvfb where a key or a screenshot is needed.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <thread>

#include "frontends/common/vga_timing.h"
#include "loader/dos/machine_checks.h"
#include "scroller/frame_loop.h"
#include "tests/dos/dac_picture.h"
#include "tests/dos/dosbox_session.h"
#include "tests/support/child_process.h"
#include "tests/support/files.h"
#include "tests/support/random_bytes.h"
#include "tests/support/x_session.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace test_support;

namespace {

constexpr double vga_frame_seconds = 1 / vga_frame_rate_hz;
constexpr int retraces_of_a_full_run = full_run_retraces;

class dosbox_run : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!program_on_path("dosbox"))
            GTEST_SKIP() << "dosbox is not installed (scripts/install-deps test installs it)";
    }

    // Starts DOSBox in a window of its own X server and waits until the
    // program has been started in it.
    void start_in_window(dosbox_options options)
    {
        const std::string missing = missing_x_tools();
        if (!missing.empty())
            GTEST_SKIP() << missing;
        display = std::make_unique<x_session>();
        std::string why_not;
        ASSERT_TRUE(display->start(why_not)) << why_not;
        options.display = display->name();
        ASSERT_TRUE(session.start(options)) << session.log();
        // Its title goes on to name the speed and the program running.
        window = display->wait_for_window("DOSBox", 20s, title_match::prefix);
        ASSERT_TRUE(window) << "no DOSBox window appeared\n" << session.log();
        ASSERT_TRUE(session.wait_for_program_start(20s)) << session.log();
    }

    std::unique_ptr<x_session> display;
    dosbox_session session; // ended before its X server
    std::optional<x_window> window;
};

struct full_run_case {
    const char *name;
    const char *cycles;
    const char *machine; // empty: the session's S3 VGA
};

void PrintTo(const full_run_case &run, std::ostream *out)
{
    *out << run.name;
}

class full_run : public dosbox_run, public ::testing::WithParamInterface<full_run_case> {};

// The whole message, paced by the retrace alone: one pass of the loop per
// frame whether the emulated CPU is a 386 or as fast as the host allows, on
// each kind of VGA DOSBox offers. Passing a retrace twice would end the run
// early, missing one late. Past about 50 000 cycles a millisecond a frame's
// work ends within the retrace pulse and the program does pass it twice, as
// it would on a real PC that fast, so the fastest row stops short of that.
TEST_P(full_run, waits_for_every_retrace)
{
    session.write_font(random_font(3));
    dosbox_options options;
    options.cycles = GetParam().cycles;
    options.machine = GetParam().machine;
    ASSERT_TRUE(session.start(options)) << session.log();
    ASSERT_TRUE(session.wait_for_exit(90s)) << "DOSBox still running after 90 s\n" << session.log();

    EXPECT_EQ(session.return_code(), 0) << session.log();
    const auto seconds = session.program_seconds();
    ASSERT_TRUE(seconds.has_value()) << session.log();
    // The first wait may end at once, and DOSBox's clock follows the host's
    // only to some tens of milliseconds: a run that passed a few retraces
    // twice can't be told from jitter, one that passed many twice can.
    EXPECT_GE(*seconds, (retraces_of_a_full_run - 1) * vga_frame_seconds - 0.1);
    EXPECT_LE(*seconds, retraces_of_a_full_run * vga_frame_seconds + 0.45);
    std::cout << GetParam().name << ": " << *seconds << " s\n";
}

INSTANTIATE_TEST_SUITE_P(machines, full_run,
                         ::testing::Values(full_run_case{"svga_s3_fixed_4000", "fixed 4000", ""},
                                           full_run_case{"svga_s3_max_limit_30000", "max limit 30000", ""},
                                           full_run_case{"vgaonly_fixed_4000", "fixed 4000", "vgaonly"}),
                         [](const auto &info) { return std::string(info.param.name); });

class machine_without_a_vga : public dosbox_run, public ::testing::WithParamInterface<const char *> {};

// Where no VGA answers, the program says so and ends before any mode is set,
// rather than running blind for the length of a run. A font is there, so
// the font failure can't stand in for it.
TEST_P(machine_without_a_vga, says_it_needs_one_and_returns_its_code)
{
    session.write_font(random_font(6));
    dosbox_options options;
    options.machine = GetParam();
    options.redirect_output = true;
    ASSERT_TRUE(session.start(options)) << session.log();
    ASSERT_TRUE(session.wait_for_exit(30s)) << session.log();

    EXPECT_EQ(session.read_file("OUTPUT.TXT"), std::string(NO_VGA_TEXT));
    EXPECT_EQ(session.return_code(), NO_VGA_RETURN_CODE) << session.log();
    const auto seconds = session.program_seconds();
    ASSERT_TRUE(seconds.has_value()) << session.log();
    EXPECT_LT(*seconds, 3.0);
}

INSTANTIATE_TEST_SUITE_P(machines, machine_without_a_vga, ::testing::Values("ega", "cga", "hercules"));

TEST_F(dosbox_run, missing_font_writes_the_failure_text_and_returns_1)
{
    dosbox_options options;
    options.redirect_output = true;
    ASSERT_TRUE(session.start(options)) << session.log();
    ASSERT_TRUE(session.wait_for_exit(30s)) << session.log();

    EXPECT_EQ(session.read_file("OUTPUT.TXT"), std::string(" SHIT ! \n\r"));
    EXPECT_EQ(session.return_code(), 1) << session.log();
}

TEST_F(dosbox_run, ctrl_and_alt_held_end_the_run_early)
{
    session.write_font(random_font(4));
    start_in_window({});
    if (IsSkipped() || HasFatalFailure())
        return;
    constexpr auto scrolling_before_the_keys = 1500ms;
    std::this_thread::sleep_for(scrolling_before_the_keys);
    ASSERT_TRUE(display->focus(*window));
    ASSERT_TRUE(display->hold("ctrl alt"));
    const bool ended = session.wait_for_exit(20s);
    display->release("ctrl alt");
    ASSERT_TRUE(ended) << "Ctrl+Alt did not end the run\n" << session.log();

    EXPECT_EQ(session.return_code(), 0) << session.log();
    const auto seconds = session.program_seconds();
    ASSERT_TRUE(seconds.has_value()) << session.log();
    EXPECT_GE(*seconds, std::chrono::duration<double>(scrolling_before_the_keys).count());
    EXPECT_LT(*seconds, retraces_of_a_full_run * vga_frame_seconds / 2);
}

// The picture DOSBox shows mid-run is one that the software PC shows too:
// same font, same scan-line stretch, same palette, defaults included.
TEST_F(dosbox_run, mid_run_screenshot_equals_a_recorded_frame)
{
    const std::string font = random_font(5);
    session.write_font(font);
    start_in_window({});
    if (IsSkipped() || HasFatalFailure())
        return;
    std::this_thread::sleep_for(3s);
    // DOSBox saves the next frame it draws after Ctrl+F5; a key lost on the
    // way gets one more try.
    for (int attempt = 0; attempt < 2 && session.captures().empty(); ++attempt) {
        ASSERT_TRUE(display->focus(*window));
        ASSERT_TRUE(display->press("ctrl+F5"));
        for (int wait = 0; wait < 30 && session.captures().empty(); ++wait)
            std::this_thread::sleep_for(100ms);
    }
    session.stop();
    ASSERT_FALSE(session.captures().empty()) << "no screenshot after two Ctrl+F5\n" << session.log();

    const auto screenshot = read_png_as_6_bit(session.captures().front());
    ASSERT_TRUE(screenshot.has_value());
    ASSERT_EQ(screenshot->width, 640);
    ASSERT_EQ(screenshot->height, 400);
    const auto shown = halve_doubled_width(*screenshot);
    ASSERT_TRUE(shown.has_value()) << "the screenshot's pixels don't come in pairs";

    const fs::path recording = session.directory() / "recording";
    fs::create_directory(recording);
    write_whole(recording / "font.dat", font);
    const run_result recorded =
        run_to_end({.argv = {SCROLLER_RECORD, "--png", "frames", "--quiet"}, .directory = recording}, 120s);
    ASSERT_EQ(recorded.exit_code, 0) << "scroller-record failed\n" << recorded.standard_error;

    std::vector<fs::path> frames;
    for (const auto &entry : fs::directory_iterator(recording / "frames"))
        frames.push_back(entry.path());
    std::sort(frames.begin(), frames.end());
    ASSERT_EQ(frames.size(), static_cast<size_t>(retraces_of_a_full_run));
    std::string matching_frame;
    for (const fs::path &frame : frames) {
        if (read_png_as_6_bit(frame) == shown) {
            matching_frame = frame.filename().string();
            break;
        }
    }
    EXPECT_FALSE(matching_frame.empty()) << "the screenshot is none of the recorded frames";
    std::cout << "screenshot equals " << matching_frame << "\n";
}

struct no_display_case {
    const char *name;
    std::optional<std::string> display; // nothing: DISPLAY not set; "free": a number no server has
};

// A display number that no X server on this machine listens on now.
std::string free_display()
{
    for (int number = 4000;; ++number) {
        const std::string name = std::to_string(number);
        if (!fs::exists("/tmp/.X11-unix/X" + name) && !fs::exists("/tmp/.X" + name + "-lock"))
            return ":" + name;
    }
}

void PrintTo(const no_display_case &run, std::ostream *out)
{
    *out << run.name;
}

class dosbox_script_without_a_display : public dosbox_run, public ::testing::WithParamInterface<no_display_case> {};

// scripts/dosbox opens a window: where there is none to open, DOSBox itself
// says only "Can't init SDL" among its banner and exits with 0. The script
// says there is no display, in one line, and fails.
TEST_P(dosbox_script_without_a_display, says_so_in_one_line_and_fails)
{
    session.write_font(random_font(7));
    std::optional<std::string> display = GetParam().display;
    if (display == "free")
        display = free_display();
    const run_result run = run_to_end({.argv = {SCROLLER_SCRIPTS "/dosbox", session.directory().string()},
                                       .environment = {{"DISPLAY", display}}},
                                      30s);
    EXPECT_EQ(run.exit_code, 3) << run.standard_error;
    EXPECT_EQ(run.standard_output, "");
    const std::string error = run.standard_error;
    EXPECT_EQ(std::count(error.begin(), error.end(), '\n'), 1) << error;
    EXPECT_NE(error.find("no display"), std::string::npos) << error;
    if (display && !display->empty()) {
        EXPECT_NE(error.find("DISPLAY=" + *display), std::string::npos) << error;
    }
}

INSTANTIATE_TEST_SUITE_P(displays, dosbox_script_without_a_display,
                         ::testing::Values(no_display_case{"not_set", std::nullopt},
                                           no_display_case{"empty", ""},
                                           no_display_case{"no_server_there", "free"}),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
