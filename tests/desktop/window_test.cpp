// build/scroller in a real X window, on an Xvfb server of the test's own:
// the picture, the keys, the close button, signals, and no display at all.
#include <gtest/gtest.h>

#include <signal.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <sstream>

#include "frontends/common/vga_timing.h"
#include "frontends/desktop/frame_pacer.h"
#include "tests/support/child_process.h"
#include "tests/support/files.h"
#include "tests/support/png_picture.h"
#include "tests/support/random_bytes.h"
#include "tests/support/temporary_directory.h"
#include "tests/support/x_session.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace test_support;

namespace {

// Far more than recording the frames of a few seconds takes.
constexpr auto record_limit = std::chrono::minutes(2);

double seconds_now()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec + now.tv_nsec * 1e-9;
}

void write_random_font(const fs::path &directory)
{
    write_whole(directory / "font.dat", random_font(23));
}

// SDL's libraries leave allocations behind at exit that LeakSanitizer can't
// pin on anyone (D-Bus's, and those of Mesa's driver, unloaded by then), so
// a sanitized scroller is not leak-checked here; its own code is, in the
// unit tests.
std::vector<environment_change> scroller_environment(std::optional<std::string> display,
                                                     std::optional<std::string> render_driver = std::nullopt)
{
    const char *asan = getenv("ASAN_OPTIONS");
    return {{"DISPLAY", std::move(display)},
            {"WAYLAND_DISPLAY", std::nullopt},
            {"SDL_VIDEODRIVER", std::nullopt},
            {"SDL_RENDER_DRIVER", std::move(render_driver)},
            {"ASAN_OPTIONS", std::string(asan != nullptr ? asan : "") + ":detect_leaks=0"}};
}

struct recorded_frame {
    int number = 0;
    rgb_image picture; // 320 x 400
};

std::vector<recorded_frame> record_frames(const fs::path &directory, int first, int last)
{
    const std::string frame_range = std::to_string(first) + "-" + std::to_string(last);
    const run_result recorded = run_to_end(
        {.argv = {SCROLLER_RECORD, "--quiet", "--png", "recorded", "--frames", frame_range}, .directory = directory},
        record_limit);
    std::vector<recorded_frame> frames;
    if (recorded.exit_code != 0)
        return frames;
    for (int number = first; number <= last; ++number) {
        char name[32];
        snprintf(name, sizeof name, "recorded/frame-%05d.png", number);
        std::optional<rgb_image> picture = read_png(directory / name);
        if (!picture)
            break;
        if (picture->width == 320 && picture->height == 400)
            frames.push_back({number, std::move(*picture)});
    }
    return frames;
}

bool close_colours(const uint8_t *a, const uint8_t *b)
{
    for (int c = 0; c < 3; ++c)
        if (std::abs(a[c] - b[c]) > 2)
            return false;
    return true;
}

// How well a recorded frame, stretched over `area` of the shot, matches it.
struct picture_match {
    int frame = 0;
    long samples = 0;        // shot pixels over a recorded pixel whose neighbours all share its colour
    long sample_misses = 0;  // of those, the ones of another colour: the picture is elsewhere
    double exact_share = 0;  // of all shot pixels, those of the colour under them: sharp pixels
};

struct area {
    int x, y, width, height;
};

picture_match compare(const rgb_image &shot, area where, const recorded_frame &frame)
{
    picture_match match{frame.number};
    long exact = 0;
    for (int y = 0; y < where.height; ++y)
        for (int x = 0; x < where.width; ++x) {
            const int sx = static_cast<int>((x + 0.5) * 320 / where.width);
            const int sy = static_cast<int>((y + 0.5) * 400 / where.height);
            const uint8_t *shown = shot.at(where.x + x, where.y + y);
            const bool same = close_colours(shown, frame.picture.at(sx, sy));
            exact += same;
            bool uniform = true;
            for (int dy = -1; dy <= 1 && uniform; ++dy)
                for (int dx = -1; dx <= 1 && uniform; ++dx) {
                    const int nx = std::clamp(sx + dx, 0, 319), ny = std::clamp(sy + dy, 0, 399);
                    uniform = memcmp(frame.picture.at(nx, ny), frame.picture.at(sx, sy), 3) == 0;
                }
            if (uniform) {
                ++match.samples;
                match.sample_misses += !same;
            }
        }
    match.exact_share = double(exact) / (double(where.width) * where.height);
    return match;
}

picture_match best_match(const rgb_image &shot, area where, const std::vector<recorded_frame> &frames)
{
    picture_match best;
    best.sample_misses = -1;
    for (const recorded_frame &frame : frames) {
        const picture_match match = compare(shot, where, frame);
        if (best.sample_misses < 0 || match.sample_misses < best.sample_misses)
            best = match;
    }
    return best;
}

bool all_black(const rgb_image &shot, area where)
{
    for (int y = where.y; y < where.y + where.height; ++y)
        for (int x = where.x; x < where.x + where.width; ++x)
            if (shot.at(x, y)[0] != 0 || shot.at(x, y)[1] != 0 || shot.at(x, y)[2] != 0)
                return false;
    return true;
}

class scroller_window : public ::testing::Test {
public:
    void SetUp() override
    {
        std::string why_not;
        if (!x.start(why_not))
            GTEST_SKIP() << why_not;
        write_random_font(directory);
    }

    void start_program(std::optional<std::string> render_driver = std::nullopt,
                       std::vector<std::string> options = {}, std::vector<environment_change> more_environment = {})
    {
        started = seconds_now();
        std::vector<std::string> argv = {SCROLLER};
        argv.insert(argv.end(), options.begin(), options.end());
        std::vector<environment_change> environment = scroller_environment(x.name(), std::move(render_driver));
        environment.insert(environment.end(), more_environment.begin(), more_environment.end());
        ASSERT_TRUE(program.start({.argv = argv, .directory = directory, .environment = environment}))
            << program.error();
        const std::optional<x_window> found = x.wait_for_window("scroller", 10s);
        ASSERT_TRUE(found) << "no window titled scroller; stderr: " << program.standard_error();
        window = *found;
    }

    void find_window_again()
    {
        const std::optional<x_window> found = x.wait_for_window("scroller", 10s);
        ASSERT_TRUE(found);
        window = *found;
    }

    // Frames the program may have shown between two moments since it began.
    std::pair<int, int> frames_between(double from, double to) const
    {
        const double rate = vga_frame_rate_hz;
        return {std::max(1, static_cast<int>((from - started - 0.4) * rate)),
                static_cast<int>((to - started) * rate) + 2};
    }

    x_session x;
    const temporary_directory scratch{"scroller-window"};
    const fs::path directory = scratch.path();
    child_process program; // ended before its directory goes
    double started = 0;
    x_window window = 0;
};

TEST_F(scroller_window, shows_the_recorders_picture_at_4_3_with_sharp_pixels_letterboxed)
{
    struct renderer_case {
        const char *name;
        std::optional<std::string> render_driver;
    };
    // Without graphics hardware the window scales the picture itself; an
    // SDL renderer, asked for by name, does it with its textures.
    const renderer_case renderers[] = {{"scaled by the window", std::nullopt}, {"SDL's renderer", "software"}};
    for (const renderer_case &r : renderers) {
        SCOPED_TRACE(r.name);
        start_program(r.render_driver);
        usleep(1'500'000);
        // Making a renderer may have SDL put up a new window for it.
        ASSERT_NO_FATAL_FAILURE(find_window_again());
        const double before_first = seconds_now();
        const rgb_image first = x.grab(window);
        ASSERT_EQ(first.width, 960);
        ASSERT_EQ(first.height, 720);
        x.resize(window, 1200, 720);
        usleep(300'000);
        const rgb_image wide = x.grab(window);
        const double after_wide = seconds_now();
        ASSERT_TRUE(program.running()) << "ended early: " << program.standard_error();
        program.stop();
        ASSERT_EQ(wide.width, 1200);

        const auto [first_frame, last_frame] = frames_between(before_first, after_wide);
        const std::vector<recorded_frame> frames = record_frames(directory, first_frame, last_frame);
        ASSERT_EQ(static_cast<int>(frames.size()), last_frame - first_frame + 1);

        struct view {
            const char *name;
            const rgb_image &shot;
            area picture;
        };
        const view views[] = {{"960 x 720", first, {0, 0, 960, 720}}, {"1200 x 720", wide, {120, 0, 960, 720}}};
        int previous_frame = 0;
        for (const view &v : views) {
            SCOPED_TRACE(v.name);
            const picture_match match = best_match(v.shot, v.picture, frames);
            EXPECT_GT(match.samples, 100'000);
            EXPECT_EQ(match.sample_misses, 0) << "best frame " << match.frame;
            // At most one blended row where two scan lines differ.
            EXPECT_GT(match.exact_share, 0.97) << "blurred: best frame " << match.frame;
            EXPECT_GT(match.frame, previous_frame) << "the run moves on";
            previous_frame = match.frame;
        }
        EXPECT_TRUE(all_black(wide, {0, 0, 120, 720}));
        EXPECT_TRUE(all_black(wide, {1080, 0, 120, 720}));
        usleep(100'000); // the window gone before the next one is looked for
    }
}

TEST_F(scroller_window, ctrl_and_alt_held_together_end_it_with_0)
{
    if (!program_on_path("xdotool"))
        GTEST_SKIP() << "xdotool is not installed (scripts/install-deps test installs it)";
    start_program();
    usleep(300'000);
    ASSERT_TRUE(x.hold("ctrl"));
    usleep(300'000);
    EXPECT_TRUE(program.running()) << "Ctrl alone ends nothing";
    ASSERT_TRUE(x.hold("shift"));
    usleep(100'000);
    EXPECT_TRUE(program.running()) << "nor Ctrl and Shift";
    ASSERT_TRUE(x.hold("alt"));
    // A few frames; far less than the 16 s the whole run takes.
    EXPECT_EQ(program.wait_for_exit(3s), 0);
    x.release("ctrl shift alt");
}

// The frame number the picture key's line on stderr names, once there is
// a line for the nth picture; 0 when none comes.
int named_frame(const child_process &program, int nth)
{
    for (int wait = 0; wait < 50; ++wait, usleep(100'000)) {
        const std::string said = program.standard_error();
        size_t at = 0;
        for (int seen = 0; (at = said.find("scroller-frame-", at)) != std::string::npos; at += 15)
            if (++seen == nth)
                return atoi(said.c_str() + at + 15);
    }
    return 0;
}

TEST_F(scroller_window, pause_holds_the_picture_a_step_runs_one_frame_and_the_picture_key_writes_the_recorders_png)
{
    if (!program_on_path("xdotool"))
        GTEST_SKIP() << "xdotool is not installed (scripts/install-deps test installs it)";
    start_program();
    usleep(700'000);
    ASSERT_TRUE(x.press("Pause"));
    usleep(300'000);
    ASSERT_TRUE(x.press("F12"));
    const int paused_at = named_frame(program, 1);
    ASSERT_GT(paused_at, 0) << program.standard_error();
    // Held: the picture stays, for longer than the rest of the run would take.
    const rgb_image held = x.grab(window);
    usleep(500'000);
    EXPECT_TRUE(x.grab(window) == held);
    for (const char *key : {"Right", "period", "Right"}) {
        ASSERT_TRUE(x.press(key));
        usleep(200'000);
    }
    ASSERT_TRUE(x.press("ctrl+F5"));
    EXPECT_EQ(named_frame(program, 2), paused_at + 3) << program.standard_error();
    EXPECT_TRUE(program.running());
    // Ctrl and Alt still end it, paused.
    ASSERT_TRUE(x.hold("ctrl alt"));
    EXPECT_EQ(program.wait_for_exit(3s), 0);
    x.release("ctrl alt");

    const std::string frames = std::to_string(paused_at) + "," + std::to_string(paused_at + 3);
    ASSERT_EQ(run_to_end({.argv = {SCROLLER_RECORD, "--quiet", "--png", "recorded", "--frames", frames},
                          .directory = directory},
                         record_limit)
                  .exit_code,
              0);
    for (const int frame : {paused_at, paused_at + 3}) {
        char key_file[40], recorded[40];
        snprintf(key_file, sizeof key_file, "scroller-frame-%05d.png", frame);
        snprintf(recorded, sizeof recorded, "recorded/frame-%05d.png", frame);
        const std::string written = read_whole(directory / key_file);
        EXPECT_FALSE(written.empty()) << key_file;
        EXPECT_TRUE(written == read_whole(directory / recorded)) << key_file << " is not " << recorded;
    }
    // The line that names each, and no other output.
    EXPECT_NE(program.standard_error().find("scroller-frame-" + std::to_string(100000 + paused_at).substr(1) + ".png"),
              std::string::npos);
}

TEST_F(scroller_window, the_crt_look_in_a_window_under_1200_pixels_high_is_sharp_and_says_so_once)
{
    if (!program_on_path("xdotool"))
        GTEST_SKIP() << "xdotool is not installed (scripts/install-deps test installs it)";
    start_program(std::nullopt, {"--look", "crt"});
    usleep(700'000);
    x.resize(window, 1200, 720);
    usleep(300'000);
    ASSERT_TRUE(x.press("space"));
    usleep(300'000);
    ASSERT_TRUE(x.press("F12"));
    const int frame = named_frame(program, 1);
    ASSERT_GT(frame, 0) << program.standard_error();
    const rgb_image shot = x.grab(window);
    char name[40];
    snprintf(name, sizeof name, "scroller-frame-%05d.png", frame);
    const std::optional<rgb_image> written = read_png(directory / name);
    ASSERT_TRUE(written);
    const picture_match match = compare(shot, {120, 0, 960, 720}, {frame, *written});
    EXPECT_GT(match.samples, 100'000);
    EXPECT_EQ(match.sample_misses, 0);
    EXPECT_GT(match.exact_share, 0.97);
    ASSERT_TRUE(x.hold("ctrl alt"));
    EXPECT_EQ(program.wait_for_exit(3s), 0);
    x.release("ctrl alt");
    const std::string note = "scroller: the crt look needs a picture 1200 pixels high or more; at 720 it is sharp\n";
    const std::string said = program.standard_error();
    EXPECT_EQ(said.substr(0, note.size()), note);
    EXPECT_EQ(said.find(note, 1), std::string::npos) << said;
}

TEST_F(scroller_window, the_close_button_and_signals_end_it_at_once_with_0)
{
    struct ending {
        const char *name;
        std::function<void(scroller_window &)> end;
    };
    const ending endings[] = {
        {"close button", [](scroller_window &t) { t.x.press_close_button(t.window); }},
        {"SIGTERM", [](scroller_window &t) { t.program.signal(SIGTERM); }},
        {"SIGINT", [](scroller_window &t) { t.program.signal(SIGINT); }},
    };
    for (const ending &e : endings) {
        SCOPED_TRACE(e.name);
        start_program();
        usleep(300'000);
        e.end(*this);
        EXPECT_EQ(program.wait_for_exit(3s), 0);
        EXPECT_EQ(program.standard_output(), "");
        usleep(100'000); // the window gone before the next one is looked for
    }
}

TEST_F(scroller_window, a_font_that_cannot_be_read_is_the_programs_failure)
{
    fs::remove(directory / "font.dat");
    ASSERT_TRUE(
        program.start({.argv = {SCROLLER}, .directory = directory, .environment = scroller_environment(x.name())}))
        << program.error();
    EXPECT_EQ(program.wait_for_exit(10s), 1);
    EXPECT_EQ(program.standard_output(), " SHIT ! \n\r");
}

TEST_F(scroller_window, at_the_displays_rate_an_unknown_refresh_is_said_once_and_goes_at_60_hz)
{
    // Xvfb has no refresh rate to give. The window's log of its presents
    // gives each frame's due time on the grid the rate chose.
    struct rate_case {
        const char *rate;
        const char *said;
        frame_grid grid;
    };
    const rate_case cases[] = {
        {"display", "scroller: the display's refresh rate is unknown; --rate display goes at 60 Hz\n",
         refresh_frame_grid(fallback_refresh_hz)},
        {"vga", "", vga_frame_grid()},
    };
    for (const rate_case &c : cases) {
        SCOPED_TRACE(c.rate);
        const fs::path log = directory / "presents";
        start_program(std::nullopt, {"--rate", c.rate}, {{"SCROLLER_PRESENT_LOG", log.string()}});
        usleep(1'000'000);
        ASSERT_TRUE(program.running()) << program.standard_error();
        program.terminate(3s);
        EXPECT_EQ(program.standard_error(), c.said);

        std::istringstream lines(read_whole(log));
        int64_t frame, due_ns, shown_ns, previous = 0, count = 0;
        while (lines >> frame >> due_ns >> shown_ns) {
            EXPECT_GT(frame, previous);
            EXPECT_EQ(due_ns, c.grid.start_ns(frame)) << frame;
            // Begun early by what a present takes, never by half a frame.
            EXPECT_GT(shown_ns, due_ns - c.grid.period_ns() / 2) << frame;
            previous = frame;
            ++count;
        }
        EXPECT_GT(count, 10);
        usleep(100'000); // the window gone before the next one is looked for
    }
}

TEST(scroller_options, a_bad_one_is_one_line_and_exit_2_before_any_display_is_looked_for)
{
    const temporary_directory scratch("scroller-options");
    write_random_font(scratch.path());
    struct options_case {
        std::vector<std::string> arguments;
        int exit_code; // 3: accepted, then no display found
    };
    const options_case cases[] = {
        {{"--rate", "vga"}, 3},
        {{"--rate", "display"}, 3},
        {{"--rate", "display", "--rate", "vga"}, 3},
        {{"--rate"}, 2},
        {{"--rate", ""}, 2},
        {{"--rate", "VGA"}, 2},
        {{"--rate", "70"}, 2},
        {{"--rate=vga"}, 2},
        {{"--frobnicate"}, 2},
        {{"font.dat"}, 2},
    };
    for (const options_case &c : cases) {
        std::string line;
        for (const std::string &a : c.arguments)
            line += " \"" + a + "\"";
        SCOPED_TRACE(line);
        std::vector<std::string> argv = {SCROLLER};
        argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
        const run_result result =
            run_to_end({.argv = argv, .directory = scratch.path(), .environment = scroller_environment(std::nullopt)},
                       20s);
        EXPECT_EQ(result.exit_code, c.exit_code);
        EXPECT_EQ(std::count(result.standard_error.begin(), result.standard_error.end(), '\n'), 1)
            << result.standard_error;
        EXPECT_EQ(result.standard_error.rfind("scroller: ", 0), 0u) << result.standard_error;
        EXPECT_EQ(result.standard_output, "");
    }

    const run_result help = run_to_end({.argv = {SCROLLER, "--help"}, .directory = scratch.path()}, 20s);
    EXPECT_EQ(help.exit_code, 0);
    EXPECT_NE(help.standard_output.find("--rate display"), std::string::npos) << help.standard_output;
    EXPECT_EQ(help.standard_error, "");
}

TEST(scroller_without_a_display, says_so_in_one_line_and_exits_3)
{
    const temporary_directory scratch("scroller-window");
    const fs::path &directory = scratch.path();
    write_random_font(directory);
    struct setting {
        const char *name;
        std::optional<std::string> display;
    };
    const setting settings[] = {{"no DISPLAY", std::nullopt}, {"a display nobody serves", ":6543"}};
    for (const setting &s : settings) {
        SCOPED_TRACE(s.name);
        child_process program;
        ASSERT_TRUE(
            program.start({.argv = {SCROLLER}, .directory = directory, .environment = scroller_environment(s.display)}))
            << program.error();
        EXPECT_EQ(program.wait_for_exit(20s), 3);
        const std::string errors = program.standard_error();
        EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
        EXPECT_EQ(errors.rfind("scroller: no display", 0), 0u) << errors;
        EXPECT_NE(errors.find("scroller-record"), std::string::npos) << errors;
        EXPECT_EQ(program.standard_output(), "");
    }
}

} // namespace
