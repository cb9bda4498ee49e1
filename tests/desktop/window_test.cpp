// build/scroller in a real window, on an Xvfb server of the test's own (and
// a weston in it, for Wayland): the picture at each depth a screen has, the
// keys, the close button, signals, and no display at all.
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <sstream>
#include <thread>

#include "frontends/common/crt_look.h"
#include "frontends/common/vga_timing.h"
#include "frontends/desktop/pacing_plan.h"
#include "scroller/frame_loop.h"
#include "tests/support/child_process.h"
#include "tests/support/files.h"
#include "tests/support/lit_picture.h"
#include "tests/support/png_picture.h"
#include "tests/support/random_bytes.h"
#include "tests/support/temporary_directory.h"
#include "tests/support/weston_session.h"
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

// Two colours as near as the screen shows them: `exact` is how far a
// channel of a screen with fewer bits may be off the recorder's 8.
bool close_colours(const uint8_t *a, const uint8_t *b, int exact)
{
    for (int c = 0; c < 3; ++c)
        if (std::abs(a[c] - b[c]) > exact)
            return false;
    return true;
}

// A blended row, where two scan lines meet, is off by a little more.
constexpr int blend_slack = 2;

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

picture_match compare(const rgb_image &shot, area where, const recorded_frame &frame, int exact)
{
    picture_match match{frame.number};
    long sharp = 0;
    for (int y = 0; y < where.height; ++y)
        for (int x = 0; x < where.width; ++x) {
            const int sx = static_cast<int>((x + 0.5) * 320 / where.width);
            const int sy = static_cast<int>((y + 0.5) * 400 / where.height);
            const uint8_t *on_screen = shot.at(where.x + x, where.y + y);
            const bool near = close_colours(on_screen, frame.picture.at(sx, sy), exact);
            const bool same = near || close_colours(on_screen, frame.picture.at(sx, sy), exact + blend_slack);
            sharp += same;
            bool uniform = true;
            for (int dy = -1; dy <= 1 && uniform; ++dy)
                for (int dx = -1; dx <= 1 && uniform; ++dx) {
                    const int nx = std::clamp(sx + dx, 0, 319), ny = std::clamp(sy + dy, 0, 399);
                    uniform = memcmp(frame.picture.at(nx, ny), frame.picture.at(sx, sy), 3) == 0;
                }
            if (uniform) {
                ++match.samples;
                match.sample_misses += !near;
            }
        }
    match.exact_share = double(sharp) / (double(where.width) * where.height);
    return match;
}

picture_match best_match(const rgb_image &shot, area where, const std::vector<recorded_frame> &frames,
                         int exact = 0)
{
    picture_match best;
    best.sample_misses = -1;
    for (const recorded_frame &frame : frames) {
        const picture_match match = compare(shot, where, frame, exact);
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

// Frames a program started at `started` may have on screen between two
// moments: from a little before the first, since a busy machine (the whole
// suite at once, under the sanitizers) can hold a present back, to the
// second.
std::pair<int, int> frames_shown_between(double started, double from, double to)
{
    constexpr double present_lag_seconds = 1.5;
    const double rate = vga_frame_rate_hz;
    return {std::max(1, static_cast<int>((from - started - present_lag_seconds) * rate)),
            static_cast<int>((to - started) * rate) + 2};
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

        const auto [first_frame, last_frame] = frames_shown_between(started, before_first, after_wide);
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

// With no window manager to grant full screen (a bare X server, a kiosk),
// the window keeps its size: the picture is laid out for the size the
// server gives it, after the key and after the key again.
TEST_F(scroller_window, full_screen_asked_for_where_nothing_grants_it_keeps_the_picture_laid_out_for_the_window)
{
    if (!program_on_path("xdotool"))
        GTEST_SKIP() << "xdotool is not installed (scripts/install-deps test installs it)";
    for (const char *key : {"F11", "alt+Return"}) {
        SCOPED_TRACE(key);
        start_program();
        usleep(700'000);
        const double before = seconds_now();
        rgb_image shots[2];
        for (rgb_image &shot : shots) {
            ASSERT_TRUE(x.press(key));
            usleep(500'000);
            shot = x.grab(window);
        }
        const double after = seconds_now();
        ASSERT_TRUE(program.running()) << "ended early: " << program.standard_error();
        program.stop();
        const auto [first_frame, last_frame] = frames_shown_between(started, before, after);
        const std::vector<recorded_frame> frames = record_frames(directory, first_frame, last_frame);
        ASSERT_EQ(static_cast<int>(frames.size()), last_frame - first_frame + 1);
        for (const rgb_image &shot : shots) {
            ASSERT_EQ(shot.width, 960);
            ASSERT_EQ(shot.height, 720);
            const picture_match match = best_match(shot, {0, 0, 960, 720}, frames);
            EXPECT_GT(match.samples, 100'000);
            EXPECT_EQ(match.sample_misses, 0) << "best frame " << match.frame;
            EXPECT_GT(match.exact_share, 0.97) << "blurred: best frame " << match.frame;
        }
        usleep(100'000); // the window gone before the next one is looked for
    }
}

// The screens people have: X at each depth it offers, and Wayland itself.
struct display_case {
    const char *name;
    int depth;    // of the X screen
    bool wayland; // through weston, its output a window on that screen
    int exact;    // how far a channel may be off the recorder's: the screen's own precision
    const char *visual = ""; // the class of the X screen's own visual, where not the server's choice
    frame_rate rate = frame_rate::vga;
    // On Wayland: weston's output, and a desktop with its panel, not a kiosk.
    int output_width = 1200, output_height = 720;
    bool under_a_panel = false;
    // Of the shot's pixels, those of the colour under them: at a width no
    // whole multiple of 320, some columns blend two pixels too.
    double sharp_share = 0.97;
};

// Where the one window on weston's desktop is: the box of what is not the
// desktop below the panel.
std::optional<area> window_on_the_desktop(const rgb_image &shot)
{
    int left = shot.width, top = shot.height, right = -1, bottom = -1;
    for (int y = weston_session::panel_height; y < shot.height; ++y)
        for (int x = 0; x < shot.width; ++x)
            if (memcmp(shot.at(x, y), weston_session::desktop_colour, 3) != 0) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    if (right < 0)
        return std::nullopt;
    return area{left, top, right - left + 1, bottom - top + 1};
}

// For the test's name in a failure's message.
void PrintTo(const display_case &c, std::ostream *out)
{
    *out << c.name;
}

class scroller_on_a_display : public ::testing::TestWithParam<display_case> {};

// From the start of the process to its exit: a run at the true speed (or
// the display's), and the time SDL takes to open a window, with room for a
// busy machine.
constexpr double opening_allowance_seconds = 2.0;

TEST_P(scroller_on_a_display, runs_the_whole_run_at_the_true_speed_showing_the_recorders_picture)
{
    const display_case &c = GetParam();
    x_session x;
    std::string why_not;
    if (!x.start(why_not, c.depth, "1280x1024", c.visual))
        GTEST_SKIP() << why_not;
    // Wayland's window is full screen on a wide output: the picture between
    // bars; or on a desktop, the largest 4:3 window below its panel. X's
    // opens at its first size.
    weston_session weston;
    if (c.wayland && !weston.start(x, c.output_width, c.output_height, why_not,
                                   c.under_a_panel ? weston_shell::desktop : weston_shell::kiosk))
        GTEST_SKIP() << why_not;
    const temporary_directory scratch("scroller-window");
    write_random_font(scratch.path());
    std::vector<environment_change> environment = scroller_environment(x.name());
    if (c.wayland) {
        const std::vector<environment_change> wayland = weston.client_environment();
        environment.insert(environment.end(), wayland.begin(), wayland.end());
    }
    // At the display's rate, the window's log of its presents gives each
    // frame's due time: weston's output says 60 Hz.
    const bool displays_rate = c.rate == frame_rate::display;
    const fs::path log = scratch.path() / "presents";
    if (displays_rate)
        environment.push_back({"SCROLLER_PRESENT_LOG", log.string()});
    const frame_grid grid = displays_rate ? refresh_frame_grid(60) : vga_frame_grid();
    const double run_seconds = grid.start_ns(full_run_retraces) * 1e-9;
    child_process program;
    const double started = seconds_now();
    ASSERT_TRUE(program.start({.argv = {SCROLLER, "--rate", displays_rate ? "display" : "vga"},
                               .directory = scratch.path(),
                               .environment = environment}))
        << program.error();

    std::optional<x_window> window = c.wayland ? weston.output() : x.wait_for_window("scroller", 10s);
    ASSERT_TRUE(window) << "no window titled scroller; stderr: " << program.standard_error();
    usleep(1'500'000);
    const double before = seconds_now();
    const rgb_image shot = x.grab(*window);
    const double after = seconds_now();
    ASSERT_TRUE(program.running()) << "ended early: " << program.standard_error();

    const std::optional<int> exit_code = program.wait_for_exit(
        std::chrono::milliseconds(static_cast<int>((run_seconds + opening_allowance_seconds + 5) * 1000)));
    const double wall = seconds_now() - started;
    EXPECT_EQ(exit_code, 0) << program.standard_error();
    EXPECT_GE(wall, run_seconds - 0.01) << "faster than the VGA or the display";
    EXPECT_LT(wall, run_seconds + opening_allowance_seconds) << "slower than the VGA or the display";
    if (displays_rate) {
        // A frame for each time the compositor says to draw the next, few
        // of them dropped.
        std::istringstream lines(read_whole(log));
        int64_t frame, due_ns, began_ns, shown_ns, previous = 0, presented = 0;
        while (lines >> frame >> due_ns >> began_ns >> shown_ns) {
            EXPECT_GT(frame, previous);
            previous = frame;
            ++presented;
        }
        EXPECT_GE(presented, full_run_retraces * 9 / 10);
    }

    area picture = c.wayland ? area{120, 0, 960, 720} : area{0, 0, 960, 720};
    if (c.under_a_panel) {
        ASSERT_EQ(shot.width, c.output_width);
        ASSERT_EQ(shot.height, c.output_height);
        const std::optional<area> window = window_on_the_desktop(shot);
        ASSERT_TRUE(window) << "no window on the desktop";
        // The room below the panel, 800 x 568: 4:3 in whole thirds.
        EXPECT_EQ(window->width, 756);
        EXPECT_EQ(window->height, 567);
        EXPECT_GE(window->y, weston_session::panel_height);
        EXPECT_LE(window->y + window->height, c.output_height) << "cut off below";
        picture = *window;
    } else {
        ASSERT_EQ(shot.width, c.wayland ? c.output_width : 960);
        ASSERT_EQ(shot.height, 720);
    }
    const auto [first_frame, last_frame] = frames_shown_between(started, before, after);
    const std::vector<recorded_frame> frames = record_frames(scratch.path(), first_frame, last_frame);
    ASSERT_EQ(static_cast<int>(frames.size()), last_frame - first_frame + 1);
    const picture_match match = best_match(shot, picture, frames, c.exact);
    EXPECT_GT(match.samples, 100'000);
    EXPECT_EQ(match.sample_misses, 0) << "best frame " << match.frame;
    EXPECT_GT(match.exact_share, c.sharp_share) << "blurred: best frame " << match.frame;
    if (c.wayland && !c.under_a_panel) {
        // Weston's pointer is in the left bar's top corner.
        constexpr int below_pointer = weston_session::pointer_at.y + weston_session::pointer_reach;
        EXPECT_TRUE(all_black(shot, {0, below_pointer, 120, 720 - below_pointer}));
        EXPECT_TRUE(all_black(shot, {1080, 0, 120, 720}));
    }
}

// 5 bits a channel at 16 bits: within 7 of the 8-bit value; 2 (blue) at 8
// bits of true colour, within 63. Through an 8-bit colour map each of the
// program's colours has a cell of its own: exact.
const display_case display_cases[] = {
    {"x_at_24_bits", 24, false, 0},
    {"x_at_16_bits", 16, false, 7},
    {"x_at_30_bits", 30, false, 0},
    {"x_at_8_bits_through_a_colour_map", 8, false, 0, "PseudoColor"},
    {"x_at_8_bits_of_true_colour", 8, false, 63, "TrueColor"},
    {"wayland", 24, true, 0},
    {"wayland_at_the_displays_rate", 24, true, 0, "", frame_rate::display},
    {"wayland_under_a_panel_on_a_small_output", 24, true, 0, "", frame_rate::vga, 800, 600, true, 0.9},
};

INSTANTIATE_TEST_SUITE_P(screens, scroller_on_a_display, ::testing::ValuesIn(display_cases),
                         [](const ::testing::TestParamInfo<display_case> &info) { return info.param.name; });

// A screen whose own visual shows no colours: one line that names it (not
// "no display": there is one), and exit 3, with no renderer tried instead.
TEST(scroller_on_a_grey_screen, says_which_visual_it_cant_draw_on_in_one_line_and_exits_3)
{
    struct grey_case {
        const char *visual;
        const char *named;
    };
    const grey_case cases[] = {{"StaticGray", "8-bit StaticGray"}, {"GrayScale", "8-bit GrayScale"}};
    for (const grey_case &c : cases) {
        SCOPED_TRACE(c.visual);
        x_session x;
        std::string why_not;
        if (!x.start(why_not, 8, "1280x1024", c.visual))
            GTEST_SKIP() << why_not;
        const temporary_directory scratch("scroller-window");
        write_random_font(scratch.path());
        const run_result result =
            run_to_end({.argv = {SCROLLER}, .directory = scratch.path(), .environment = scroller_environment(x.name())},
                       20s);
        EXPECT_EQ(result.exit_code, 3);
        EXPECT_EQ(result.standard_error, std::string("scroller: the X screen's visual, ") + c.named +
                                             ", is one the window can't draw on\n");
        EXPECT_EQ(result.standard_output, "");
    }
}

TEST(scroller_on_wayland, a_compositor_gone_under_the_window_is_one_line_and_exit_5)
{
    x_session x;
    weston_session weston;
    std::string why_not;
    if (!x.start(why_not) || !weston.start(x, 1024, 768, why_not))
        GTEST_SKIP() << why_not;
    const temporary_directory scratch("scroller-window");
    write_random_font(scratch.path());
    std::vector<environment_change> environment = scroller_environment(std::nullopt);
    const std::vector<environment_change> wayland = weston.client_environment();
    environment.insert(environment.end(), wayland.begin(), wayland.end());
    child_process program;
    ASSERT_TRUE(program.start({.argv = {SCROLLER}, .directory = scratch.path(), .environment = environment}))
        << program.error();
    usleep(1'500'000);
    ASSERT_TRUE(program.running()) << program.standard_error();
    const size_t said_before = program.standard_error().size();
    weston.stop();
    EXPECT_EQ(program.wait_for_exit(5s), 5);
    EXPECT_EQ(program.standard_error().substr(said_before),
              "scroller: lost the window: the connection to the Wayland compositor ended\n");
    EXPECT_EQ(program.standard_output(), "");
}

// The display server ended, by SIGTERM or SIGKILL, at each moment of the
// window's opening and after. The moments are held still, not timed: the
// program is stopped at its call into SDL (the pause point preloaded into
// it), or, for SDL_Init, the server is stopped so that SDL_Init waits on it.
enum class moment { before_sdl_init, during_sdl_init, creating_the_window, window_open };

struct lost_display_case {
    const char *name;
    bool wayland;
    int signal;
    moment when;
};

void PrintTo(const lost_display_case &c, std::ostream *out)
{
    *out << c.name;
}

class scroller_losing_its_display : public ::testing::TestWithParam<lost_display_case> {};

// The process sleeping a while without a break: waiting on the stopped
// server, since it has nothing else to wait for before a window is open.
bool waits_still(child_process &program, std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    auto still_since = std::chrono::steady_clock::now();
    bool was_still = false;
    while (std::chrono::steady_clock::now() < deadline && program.running()) {
        const std::string stat = read_whole("/proc/" + std::to_string(program.pid()) + "/stat");
        const size_t name_end = stat.rfind(')');
        const bool still = name_end != std::string::npos && stat.size() > name_end + 2 && stat[name_end + 2] == 'S';
        const auto now = std::chrono::steady_clock::now();
        if (still && !was_still)
            still_since = now;
        was_still = still;
        if (still && now - still_since > 300ms)
            return true;
        std::this_thread::sleep_for(10ms);
    }
    return false;
}

TEST_P(scroller_losing_its_display, ends_at_once_with_3_or_5_and_the_one_line_that_says_so)
{
    const lost_display_case &c = GetParam();
    x_session x;
    weston_session weston;
    std::string why_not;
    if (!x.start(why_not) || (c.wayland && !weston.start(x, 1024, 768, why_not)))
        GTEST_SKIP() << why_not;
    const auto signal_server = [&](int number) { c.wayland ? weston.signal(number) : x.signal_server(number); };
    const auto end_server = [&](int number) { c.wayland ? weston.end(number) : x.end_server(number); };
    const temporary_directory scratch("scroller-window");
    write_random_font(scratch.path());

    std::vector<environment_change> environment = scroller_environment(c.wayland ? std::nullopt : std::optional(x.name()));
    if (c.wayland) {
        const std::vector<environment_change> wayland = weston.client_environment();
        environment.insert(environment.end(), wayland.begin(), wayland.end());
    }
    int pause[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pause), 0);
    const char *pause_at = c.when == moment::before_sdl_init       ? "SDL_Init"
                           : c.when == moment::creating_the_window ? "SDL_CreateWindow"
                           : c.when == moment::window_open         ? "SDL_PollEvent"
                                                                   : nullptr;
    if (pause_at != nullptr) {
        environment.push_back({"LD_PRELOAD", PAUSE_POINT});
        environment.push_back({"PAUSE_POINT_AT", pause_at});
        environment.push_back({"PAUSE_POINT_FD", std::to_string(pause[1])});
        // The sanitizers' runtime wants to come first; the pause point does.
        for (environment_change &change : environment)
            if (change.first == "ASAN_OPTIONS")
                change.second = change.second.value_or("") + ":verify_asan_link_order=0";
    } else {
        signal_server(SIGSTOP);
    }
    child_process program;
    ASSERT_TRUE(program.start(
        {.argv = {SCROLLER}, .directory = scratch.path(), .environment = environment, .inherited_fd = pause[1]}))
        << program.error();
    close(pause[1]);

    if (pause_at != nullptr) {
        char byte;
        pollfd paused{pause[0], POLLIN, 0};
        ASSERT_EQ(poll(&paused, 1, 20'000), 1) << "never reached " << pause_at << "; " << program.standard_error();
        ASSERT_EQ(read(pause[0], &byte, 1), 1) << "ended before " << pause_at << "; " << program.standard_error();
        // Gone for good before SDL_Init; later, going as SDL goes on.
        if (c.when == moment::before_sdl_init)
            end_server(c.signal);
        else
            signal_server(c.signal);
        ASSERT_EQ(write(pause[0], &byte, 1), 1);
    } else {
        // SIGTERM is taken once the server runs again.
        EXPECT_TRUE(waits_still(program, 20s)) << program.standard_error();
        signal_server(c.signal);
        signal_server(SIGCONT);
    }
    close(pause[0]);

    const std::optional<int> exit_code = program.wait_for_exit(10s);
    ASSERT_TRUE(exit_code) << "still running 10 s after the server ended; " << program.standard_error();
    const std::string lost = std::string("scroller: lost the window: the connection to the ") +
                             (c.wayland ? "Wayland compositor" : "X server") + " ended";
    const std::string said = program.standard_error();
    std::istringstream lines(said);
    std::vector<std::string> ours;
    for (std::string line; std::getline(lines, line);)
        if (line.starts_with("scroller: "))
            ours.push_back(line);
    ASSERT_EQ(ours.size(), 1u) << said;
    if (c.when == moment::window_open || *exit_code == 5) {
        EXPECT_EQ(*exit_code, 5) << said;
        EXPECT_EQ(ours[0], lost) << said;
    } else {
        EXPECT_EQ(*exit_code, 3) << said;
        EXPECT_TRUE(ours[0].starts_with("scroller: no display to open a window on (")) << said;
    }
    // Not on X: once the server is gone, another test's Xvfb may take its
    // display number before SDL_Init looks. A compositor's socket is the
    // test's own.
    if (c.when == moment::before_sdl_init && c.wayland) {
        EXPECT_EQ(*exit_code, 3) << said;
    }
    EXPECT_EQ(program.standard_output(), "");
}

const lost_display_case lost_display_cases[] = {
    {"x_term_before_sdl_init", false, SIGTERM, moment::before_sdl_init},
    {"x_kill_before_sdl_init", false, SIGKILL, moment::before_sdl_init},
    {"x_term_during_sdl_init", false, SIGTERM, moment::during_sdl_init},
    {"x_kill_during_sdl_init", false, SIGKILL, moment::during_sdl_init},
    {"x_term_creating_the_window", false, SIGTERM, moment::creating_the_window},
    {"x_kill_creating_the_window", false, SIGKILL, moment::creating_the_window},
    {"x_term_window_open", false, SIGTERM, moment::window_open},
    {"x_kill_window_open", false, SIGKILL, moment::window_open},
    {"wayland_term_before_sdl_init", true, SIGTERM, moment::before_sdl_init},
    {"wayland_kill_before_sdl_init", true, SIGKILL, moment::before_sdl_init},
    {"wayland_term_during_sdl_init", true, SIGTERM, moment::during_sdl_init},
    {"wayland_kill_during_sdl_init", true, SIGKILL, moment::during_sdl_init},
    {"wayland_term_creating_the_window", true, SIGTERM, moment::creating_the_window},
    {"wayland_kill_creating_the_window", true, SIGKILL, moment::creating_the_window},
    {"wayland_term_window_open", true, SIGTERM, moment::window_open},
    {"wayland_kill_window_open", true, SIGKILL, moment::window_open},
};

INSTANTIATE_TEST_SUITE_P(moments, scroller_losing_its_display, ::testing::ValuesIn(lost_display_cases),
                         [](const ::testing::TestParamInfo<lost_display_case> &info) { return info.param.name; });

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
    EXPECT_EQ(program.wait_for_exit(3s), 0) << program.standard_error();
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
    const picture_match match = compare(shot, {120, 0, 960, 720}, {frame, *written}, 0);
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

TEST(scroller_crt_look, full_screen_at_2560_by_1440_each_row_is_the_shared_looks_through_every_presenter)
{
    if (!program_on_path("xdotool"))
        GTEST_SKIP() << "xdotool is not installed (scripts/install-deps test installs it)";
    x_session x;
    std::string why_not;
    if (!x.start(why_not, 24, "2560x1440"))
        GTEST_SKIP() << why_not;
    struct presenter_case {
        const char *name;
        std::optional<std::string> render_driver;
    };
    const presenter_case presenters[] = {{"the X server's", std::nullopt}, {"SDL's renderer", "software"}};
    for (const presenter_case &p : presenters) {
        SCOPED_TRACE(p.name);
        const temporary_directory scratch("scroller-crt");
        write_random_font(scratch.path());
        child_process program;
        ASSERT_TRUE(program.start({.argv = {SCROLLER, "--look", "crt"},
                                   .directory = scratch.path(),
                                   .environment = scroller_environment(x.name(), p.render_driver)}))
            << program.error();
        std::optional<x_window> window = x.wait_for_window("scroller", 10s);
        ASSERT_TRUE(window) << program.standard_error();
        usleep(500'000);
        if (p.render_driver)
            window = x.wait_for_window("scroller", 10s); // SDL may make a new one for its renderer
        ASSERT_TRUE(window);
        // As full screen would be, where a window manager grants it.
        x.resize(*window, 2560, 1440);
        usleep(500'000);
        ASSERT_TRUE(x.press("space"));
        usleep(300'000);
        ASSERT_TRUE(x.press("F12"));
        const int frame = named_frame(program, 1);
        ASSERT_GT(frame, 0) << program.standard_error();
        const rgb_image shot = x.grab(*window);
        ASSERT_TRUE(x.hold("ctrl alt"));
        EXPECT_EQ(program.wait_for_exit(3s), 0) << program.standard_error();
        x.release("ctrl alt");

        char name[40];
        snprintf(name, sizeof name, "scroller-frame-%05d.png", frame);
        const std::optional<rgb_image> sharp = read_png(scratch.path() / name);
        ASSERT_TRUE(sharp);
        rgb_image lit;
        light_picture(*sharp, crt_beams(1440), lit);
        ASSERT_EQ(shot.width, 2560);
        ASSERT_EQ(shot.height, 1440);
        long differing = 0;
        for (int y = 0; y < 1440; ++y)
            for (int column = 0; column < 1920; ++column)
                differing += memcmp(shot.at(320 + column, y), lit.at(column / 6, y), 3) != 0;
        EXPECT_EQ(differing, 0) << "of 1920 x 1440";
        EXPECT_TRUE(all_black(shot, {0, 0, 320, 1440}));
    }
}

// The note is said for each size the look falls back at: again after the
// window has had room for the look, and after going full screen (here
// granted as a window manager would, by a new size), but not for a resize
// that stays below the line.
TEST(scroller_crt_look, the_note_is_said_again_for_each_crossing_of_the_1200_row_line_and_after_full_screen)
{
    if (!program_on_path("xdotool"))
        GTEST_SKIP() << "xdotool is not installed (scripts/install-deps test installs it)";
    x_session x;
    std::string why_not;
    if (!x.start(why_not, 24, "2560x1440"))
        GTEST_SKIP() << why_not;
    const temporary_directory scratch("scroller-crt");
    write_random_font(scratch.path());
    child_process program;
    ASSERT_TRUE(program.start({.argv = {SCROLLER, "--look", "crt"},
                               .directory = scratch.path(),
                               .environment = scroller_environment(x.name())}))
        << program.error();
    const std::optional<x_window> window = x.wait_for_window("scroller", 10s);
    ASSERT_TRUE(window) << program.standard_error();
    usleep(500'000);
    auto note = [](int rows) {
        return "scroller: the crt look needs a picture 1200 pixels high or more; at " + std::to_string(rows) +
               " it is sharp\n";
    };
    struct step {
        const char *name;
        const char *key; // pressed first, where not null
        unsigned width, height;
        std::string said; // what standard error gains
    };
    const step steps[] = {
        {"room for the look", nullptr, 1920, 1440, ""},
        {"back below the line", nullptr, 1200, 720, note(720)},
        {"smaller, still below", nullptr, 1000, 750, ""},
        {"full screen, granted below the line", "F11", 1280, 960, note(960)},
        {"above and back again", nullptr, 1600, 1200, ""},
        {"back below once more", nullptr, 800, 600, note(600)},
    };
    std::string said = program.standard_error();
    EXPECT_EQ(said, note(720)) << "as the window opens";
    for (const step &s : steps) {
        SCOPED_TRACE(s.name);
        if (s.key != nullptr) {
            ASSERT_TRUE(x.press(s.key));
        }
        x.resize(*window, s.width, s.height);
        usleep(400'000);
        ASSERT_TRUE(program.running()) << program.standard_error();
        const std::string now = program.standard_error();
        EXPECT_EQ(now.substr(said.size()), s.said);
        said = now;
    }
    program.terminate(3s);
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

TEST_F(scroller_window, a_presenter_chosen_that_cannot_draw_here_is_no_window_and_exit_3)
{
    struct choice {
        const char *presenter;
        const char *said; // in the one line
    };
    const choice choices[] = {
        {"wayland", "no display to open a window on ("},
        {"X-Server", "SCROLLER_PRESENTER is none of x-server, wayland, window-surface and renderer"},
        {"", "SCROLLER_PRESENTER is none of"},
    };
    for (const choice &c : choices) {
        SCOPED_TRACE(c.presenter);
        std::vector<environment_change> environment = scroller_environment(x.name());
        environment.push_back({"SCROLLER_PRESENTER", std::string(c.presenter)});
        ASSERT_TRUE(program.start({.argv = {SCROLLER}, .directory = directory, .environment = environment}))
            << program.error();
        EXPECT_EQ(program.wait_for_exit(10s), 3);
        const std::string text = program.standard_error();
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
        EXPECT_NE(text.find(c.said), std::string::npos) << text;
        EXPECT_EQ(program.standard_output(), "");
    }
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
        int64_t frame, due_ns, began_ns, shown_ns, previous = 0, count = 0;
        while (lines >> frame >> due_ns >> began_ns >> shown_ns) {
            EXPECT_GT(frame, previous);
            EXPECT_EQ(due_ns, c.grid.start_ns(frame)) << frame;
            // Begun early by what a present takes, never by half a frame.
            EXPECT_GT(shown_ns, due_ns - c.grid.period_ns() / 2) << frame;
            EXPECT_LE(began_ns, shown_ns) << frame;
            previous = frame;
            ++count;
        }
        EXPECT_GT(count, 10);
        // Then when the run began on the monotonic clock.
        lines.clear();
        std::string word;
        int64_t started_ns = 0;
        EXPECT_TRUE(lines >> word >> started_ns);
        EXPECT_EQ(word, "start");
        EXPECT_GT(started_ns, 0);
        usleep(100'000); // the window gone before the next one is looked for
    }
}

TEST_F(scroller_window, a_present_log_that_cannot_be_written_is_one_line_and_leaves_nothing)
{
    struct log_case {
        const char *name;
        std::string path;
        std::string said;
    };
    const fs::path folder = directory / "a folder";
    fs::create_directory(folder);
    const log_case cases[] = {
        {"a folder", folder.string(),
         "scroller: can't write " + folder.string() + ": it exists and is not a regular file\n"},
        {"in no folder", (directory / "none" / "presents").string(),
         "scroller: can't write " + (directory / "none" / "presents").string() + ": No such file or directory\n"},
    };
    for (const log_case &c : cases) {
        SCOPED_TRACE(c.name);
        start_program(std::nullopt, {}, {{"SCROLLER_PRESENT_LOG", c.path}});
        usleep(500'000);
        ASSERT_TRUE(program.running()) << program.standard_error();
        program.terminate(3s);
        EXPECT_EQ(program.standard_error(), c.said);
        EXPECT_TRUE(fs::is_empty(folder)) << "a partial log left behind";
        usleep(100'000); // the window gone before the next one is looked for
    }
}

// Every form of each option: accepted ones reach the look for a display
// (exit 3, its one line); a bad command line is one line that says what is
// wrong, then the hint, and exit 2.
TEST(scroller_options, a_bad_one_is_one_line_and_exit_2_before_any_display_is_looked_for)
{
    const temporary_directory scratch("scroller-options");
    write_random_font(scratch.path());
    struct options_case {
        std::vector<std::string> arguments;
        int exit_code;     // 3: accepted, then no display found
        std::string error; // what the first line of standard error holds
        bool hint = false; // "Try 'scroller --help'." follows it
    };
    const std::string no_display = "no display to open a window on";
    const options_case cases[] = {
        {{"--rate", "vga"}, 3, no_display},
        {{"--rate", "display"}, 3, no_display},
        {{"--rate", "display", "--rate", "vga"}, 3, no_display},
        {{"--rate=vga"}, 3, no_display},
        {{"--ra", "display"}, 3, no_display},
        {{"--dir", "."}, 3, no_display},
        {{"--dir=."}, 3, no_display},
        {{"--"}, 3, no_display},
        {{"--rate"}, 2, "option '--rate' needs a value", true},
        {{"--rate", ""}, 2, "option '--rate' needs a value, not an empty one", true},
        {{"--rate", "VGA"}, 2, "--rate is vga or display, not 'VGA'", true},
        {{"--rate", "70"}, 2, "--rate is vga or display, not '70'", true},
        {{"--dir"}, 2, "option '--dir' needs a value", true},
        {{"--dir", ""}, 2, "option '--dir' needs a value, not an empty one", true},
        {{"--dir="}, 2, "option '--dir' needs a value, not an empty one", true},
        {{"--dir", "missing"}, 2, "can't use missing as the current directory: No such file or directory"},
        {{"--frobnicate"}, 2, "unknown option '--frobnicate'", true},
        {{"-r"}, 2, "unknown option '-r'", true},
        {{"--help=x"}, 2, "option '--help' takes no value", true},
        {{"font.dat"}, 2, "unexpected argument 'font.dat'", true},
        {{"--", "--rate"}, 2, "unexpected argument '--rate'", true},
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
        const std::string &text = result.standard_error;
        const size_t first_end = text.find('\n');
        ASSERT_NE(first_end, std::string::npos) << text;
        EXPECT_EQ(text.rfind("scroller: ", 0), 0u) << text;
        EXPECT_NE(text.substr(0, first_end).find(c.error), std::string::npos) << text;
        EXPECT_EQ(text.substr(first_end + 1), c.hint ? "Try 'scroller --help'.\n" : "") << text;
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
