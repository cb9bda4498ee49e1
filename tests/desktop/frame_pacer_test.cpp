// The window's frame pacing on a fake clock, in front of fake displays:
// which frame is up at each refresh, the run's length after a whole run,
// and the way back onto the grid after the host stalls.
#include <gtest/gtest.h>

#include <math.h>
#include <string.h>

#include <algorithm>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "frontends/common/run_pause.h"
#include "frontends/common/vga_timing.h"
#include "frontends/desktop/frame_pacer.h"
#include "frontends/desktop/pacing_plan.h"
#include "scroller/frame_loop.h"

namespace {

constexpr int frames_in_a_run = full_run_retraces;
constexpr int64_t ms = 1'000'000;
// The program's pass and the render of its picture, before each present.
constexpr int64_t frame_work_ns = ms / 20;

// A display whose refresh r comes at phase + r / hz. SDL reports its rate
// in whole hertz, or 0 where it doesn't know it.
struct fake_display {
    const char *name;
    double hz;
    int reported_hz;
    int64_t phase_ns = 5 * ms;

    int64_t refresh_ns(int64_t r) const { return phase_ns + llround(r * 1e9 / hz); }
    int64_t refresh_index_at_or_after(int64_t t) const
    {
        int64_t r = std::max<int64_t>(0, static_cast<int64_t>(ceil((t - phase_ns) * hz / 1e9)) - 1);
        while (refresh_ns(r) < t)
            ++r;
        return r;
    }
    // The last refresh at or before t.
    int64_t refresh_index_at_or_before(int64_t t) const
    {
        const int64_t r = refresh_index_at_or_after(t);
        return refresh_ns(r) == t ? r : r - 1;
    }
};

struct presented_frame {
    int64_t frame;
    int64_t presented_ns;
    bool at_once; // presented without a wait: part of a burst
};

struct paced_run {
    std::vector<presented_frame> presented;
    std::vector<int64_t> dropped;
};

struct stall {
    int64_t after_frame;
    int64_t ns;
};

// Paused after a frame is shown, then stepped on a few frames, held_ns
// apart, and let go on held_ns after the last step.
struct pause_and_steps {
    int64_t after_frame;
    int steps;
    int64_t held_ns;
};

struct host_behaviour {
    std::optional<pause_and_steps> pause = std::nullopt;
    std::optional<stall> host_stall = std::nullopt;
    bool vsync_waits = true;
    int64_t present_ns = 0; // without vsync
    std::optional<stall> slow_present = std::nullopt; // one present takes this much longer
};

// The desktop host's loop with the fake clock. With vsync the present
// returns at the next refresh, unless the vsync only seems to wait; without,
// once it has taken its time.
paced_run run_paced(const pacing_plan &plan, const fake_display &display, const host_behaviour &host = {})
{
    const bool vsync = plan.vsync_wanted;
    frame_pacer pacer(plan.grid, vsync);
    paced_run run;
    run_pause run_control;
    int steps_taken = 0;
    int64_t now = 0;
    pacer.start(now);
    for (int64_t frame = 1; frame <= frames_in_a_run; ++frame) {
        now += frame_work_ns;
        const frame_step step = pacer.next_frame(now);
        EXPECT_EQ(pacer.frame(), frame);
        if (step.present) {
            const bool at_once = step.present_at_ns <= now;
            now = std::max(now, step.present_at_ns);
            const int64_t began = now;
            if (vsync && host.vsync_waits)
                now = display.refresh_ns(display.refresh_index_at_or_after(now));
            else
                now += host.present_ns;
            if (host.slow_present && frame == host.slow_present->after_frame)
                now += host.slow_present->ns;
            pacer.presented(began, now);
            run.presented.push_back({frame, now, at_once});
        } else {
            run.dropped.push_back(frame);
        }
        if (host.host_stall && frame == host.host_stall->after_frame)
            now += host.host_stall->ns;
        // The retrace poll, as the desktop host makes it: the frame clock
        // stands still while the pause holds it, and the keys come meanwhile.
        if (host.pause && frame == host.pause->after_frame)
            run_control.toggle();
        while (!run_control.lets_frame_pass(0)) {
            pacer.hold(now);
            now += host.pause->held_ns;
            if (steps_taken < host.pause->steps) {
                run_control.step();
                ++steps_taken;
            } else {
                run_control.toggle();
            }
        }
        pacer.release(now);
    }
    return run;
}

// How many frames the picture moves on from one refresh to the next, over
// the refreshes of the run: {1} is smooth; {1, 2} drops frames; {0, 1}
// repeats some.
std::set<int64_t> advances_per_refresh(const paced_run &run, const fake_display &display)
{
    std::set<int64_t> advances;
    size_t next = 0;
    int64_t up = 0;
    const int64_t last = display.refresh_index_at_or_before(run.presented.back().presented_ns);
    for (int64_t r = display.refresh_index_at_or_after(run.presented.front().presented_ns); r <= last; ++r) {
        int64_t now_up = up;
        while (next < run.presented.size() && run.presented[next].presented_ns <= display.refresh_ns(r))
            now_up = run.presented[next++].frame;
        if (up != 0)
            advances.insert(now_up - up);
        up = now_up;
    }
    return advances;
}

const fake_display displays[] = {
    {"60 Hz", 60.0, 60},
    {"70.086 Hz", vga_frame_rate_hz, 70},
    {"70 Hz", 70.0, 70},
    {"75 Hz", 75.0, 75},
    {"120 Hz", 120.0, 120},
    {"144 Hz", 144.0, 144},
    {"unknown, 75 Hz", 75.0, 0},
};

struct pacing_case {
    frame_rate rate;
    const char *display;
    bool follows_vsync;
    double frames_per_second; // the run's rate
    std::set<int64_t> advances;
};

const pacing_case cases[] = {
    {frame_rate::vga, "60 Hz", false, vga_frame_rate_hz, {1, 2}},
    {frame_rate::vga, "70.086 Hz", true, vga_frame_rate_hz, {1}},
    {frame_rate::vga, "70 Hz", true, 70.0, {1}},
    {frame_rate::vga, "75 Hz", false, vga_frame_rate_hz, {0, 1}},
    {frame_rate::vga, "120 Hz", false, vga_frame_rate_hz, {0, 1}},
    {frame_rate::vga, "144 Hz", false, vga_frame_rate_hz, {0, 1}},
    {frame_rate::vga, "unknown, 75 Hz", false, vga_frame_rate_hz, {0, 1}},
    {frame_rate::display, "60 Hz", true, 60.0, {1}},
    {frame_rate::display, "70.086 Hz", true, vga_frame_rate_hz, {1}},
    {frame_rate::display, "70 Hz", true, 70.0, {1}},
    {frame_rate::display, "75 Hz", true, 75.0, {1}},
    {frame_rate::display, "120 Hz", true, 120.0, {1}},
    {frame_rate::display, "144 Hz", true, 144.0, {1}},
    {frame_rate::display, "unknown, 75 Hz", false, 60.0, {0, 1}},
};

const fake_display &display_named(const char *name)
{
    for (const fake_display &d : displays)
        if (strcmp(d.name, name) == 0)
            return d;
    throw std::invalid_argument(name);
}

const char *rate_name(frame_rate rate)
{
    return rate == frame_rate::vga ? "vga" : "display";
}

// Where a run without vsync shows frame n: exactly on its grid. With vsync:
// on refresh n + c, the same c for the whole run.
void expect_on_grid(const pacing_plan &plan, const fake_display &display, const presented_frame &s, int64_t &offset)
{
    if (!plan.vsync_wanted) {
        EXPECT_EQ(s.presented_ns, plan.grid.start_ns(s.frame)) << "frame " << s.frame;
        return;
    }
    const int64_t r = display.refresh_index_at_or_after(s.presented_ns);
    if (offset == INT64_MIN)
        offset = r - s.frame;
    EXPECT_EQ(r - s.frame, offset) << "frame " << s.frame << " on refresh " << r;
}

TEST(frame_pacer, the_frame_due_at_each_refresh_and_no_drift_over_a_run)
{
    for (const pacing_case &c : cases) {
        const fake_display &display = display_named(c.display);
        SCOPED_TRACE(std::string(rate_name(c.rate)) + " on " + display.name);
        const pacing_plan plan = plan_pacing(c.rate, display.reported_hz);
        EXPECT_EQ(plan.vsync_wanted, c.follows_vsync);
        EXPECT_EQ(plan.rate_unknown, c.rate == frame_rate::display && display.reported_hz == 0);

        const paced_run run = run_paced(plan, display);
        EXPECT_EQ(run.dropped, std::vector<int64_t>{});
        ASSERT_EQ(run.presented.size(), size_t{frames_in_a_run});
        int64_t offset = INT64_MIN;
        for (const presented_frame &s : run.presented)
            expect_on_grid(plan, display, s, offset);
        EXPECT_EQ(advances_per_refresh(run, display), c.advances);
        // The last frame at its time: 16.209 s at the VGA's rate, 18.93 s at
        // 60 Hz, 7.89 s at 144 Hz; with vsync, give or take a refresh.
        const double slack = c.follows_vsync ? 1.0 / display.hz + 0.01 : 1e-6;
        EXPECT_NEAR(run.presented.back().presented_ns * 1e-9, frames_in_a_run / c.frames_per_second, slack);
    }
}

TEST(frame_pacer, after_a_stall_the_missed_frames_are_dropped_and_the_rest_keep_their_times)
{
    const stall host_stall{300, 500 * ms};
    // The frame the host wakes for after a stall; every later one is either
    // on time or dropped.
    constexpr int at_most_late = 1;
    for (const pacing_case &c : cases) {
        const fake_display &display = display_named(c.display);
        SCOPED_TRACE(std::string(rate_name(c.rate)) + " on " + display.name);
        const pacing_plan plan = plan_pacing(c.rate, display.reported_hz);
        const paced_run smooth = run_paced(plan, display);
        const paced_run stalled = run_paced(plan, display, {.host_stall = host_stall});

        // Half a second's stall after frame 300: at most one frame shown
        // late, at once, and every frame after them exactly when the run
        // without the stall shows it.
        int late = 0, burst = 0, longest_burst = 0;
        size_t in_smooth = 0;
        for (const presented_frame &s : stalled.presented) {
            while (smooth.presented[in_smooth].frame < s.frame)
                ++in_smooth;
            ASSERT_EQ(smooth.presented[in_smooth].frame, s.frame);
            const bool on_time = s.presented_ns == smooth.presented[in_smooth].presented_ns;
            late += !on_time;
            burst = s.at_once && s.frame > host_stall.after_frame ? burst + 1 : 0;
            longest_burst = std::max(longest_burst, burst);
            if (!on_time) {
                EXPECT_LT(s.presented_ns - smooth.presented[in_smooth].presented_ns, plan.grid.start_ns(1)) << s.frame;
            }
        }
        EXPECT_LE(late, at_most_late);
        EXPECT_LE(longest_burst, at_most_late);
        // The rest of the half second's frames, give or take one, were run
        // but not shown.
        EXPECT_NEAR(double(stalled.dropped.size() + late), 0.5 * c.frames_per_second, 1.0);
        for (int64_t frame : stalled.dropped)
            EXPECT_GT(frame, host_stall.after_frame);
        EXPECT_EQ(stalled.presented.back().presented_ns, smooth.presented.back().presented_ns);
    }
}

TEST(frame_pacer, a_pause_and_three_steps_show_the_next_three_frames_and_make_the_run_that_much_longer)
{
    const pause_and_steps pause{300, 3, 700 * ms};
    const int64_t held = (pause.steps + 1) * pause.held_ns;
    for (const pacing_case &c : cases) {
        const fake_display &display = display_named(c.display);
        SCOPED_TRACE(std::string(rate_name(c.rate)) + " on " + display.name);
        const pacing_plan plan = plan_pacing(c.rate, display.reported_hz);
        const paced_run smooth = run_paced(plan, display);
        const paced_run paused = run_paced(plan, display, {.pause = pause});

        // Nothing dropped: each step shows its one frame, after the step and
        // before the next; the frames after the pause come the time held later.
        EXPECT_EQ(paused.dropped, std::vector<int64_t>{});
        ASSERT_EQ(paused.presented.size(), smooth.presented.size());
        for (int step = 1; step <= pause.steps; ++step) {
            const presented_frame &s = paused.presented[static_cast<size_t>(pause.after_frame + step - 1)];
            ASSERT_EQ(s.frame, pause.after_frame + step);
            const int64_t stepped_at = smooth.presented[static_cast<size_t>(pause.after_frame - 1)].presented_ns + step * pause.held_ns;
            EXPECT_GT(s.presented_ns, stepped_at) << "step " << step;
            EXPECT_LT(s.presented_ns, stepped_at + pause.held_ns) << "step " << step;
        }
        const double slack = c.follows_vsync ? 1.0 / display.hz + 0.01 : 1e-6;
        for (size_t i = static_cast<size_t>(pause.after_frame + pause.steps); i < paused.presented.size(); i += 97)
            EXPECT_NEAR((paused.presented[i].presented_ns - smooth.presented[i].presented_ns - held) * 1e-9, 0, slack)
                << "frame " << paused.presented[i].frame;
        EXPECT_NEAR((paused.presented.back().presented_ns - held) * 1e-9, smooth.presented.back().presented_ns * 1e-9, slack);
    }
}

TEST(frame_pacer, a_vsync_that_does_not_wait_leaves_the_run_at_its_rate)
{
    // Some drivers say they wait for the refresh and don't: the grid holds.
    for (frame_rate rate : {frame_rate::vga, frame_rate::display}) {
        SCOPED_TRACE(rate_name(rate));
        const fake_display &display = display_named("70.086 Hz");
        const pacing_plan plan = plan_pacing(rate, display.reported_hz);
        ASSERT_TRUE(plan.vsync_wanted);
        const paced_run run = run_paced(plan, display, {.vsync_waits = false});
        ASSERT_EQ(run.presented.size(), size_t{frames_in_a_run});
        const double seconds = run.presented.back().presented_ns * 1e-9;
        EXPECT_NEAR(seconds, plan.grid.start_ns(frames_in_a_run) * 1e-9, 0.01);
        for (size_t i = 1; i < run.presented.size(); ++i) {
            EXPECT_GE(run.presented[i].presented_ns - run.presented[i - 1].presented_ns, plan.grid.start_ns(1) / 2)
                << i;
        }
    }
}

TEST(frame_pacer, a_present_that_takes_time_is_begun_early_to_return_on_the_grid)
{
    const fake_display &display = display_named("60 Hz");
    const pacing_plan plan = plan_pacing(frame_rate::vga, display.reported_hz);
    struct cost_case {
        int64_t present_ns;
        int64_t lead_ns; // how early the present returns to the grid
    };
    // Up to half a frame: a frame is never begun in its predecessor's time.
    const cost_case costs[] = {{0, 0}, {ms, ms}, {5 * ms, 5 * ms}, {10 * ms, plan.grid.period_ns() / 2}};
    for (const cost_case &c : costs) {
        SCOPED_TRACE(c.present_ns);
        const paced_run run = run_paced(plan, display, {.present_ns = c.present_ns});
        EXPECT_EQ(run.dropped, std::vector<int64_t>{});
        // The first two presents have nothing to learn from (the first also
        // makes the window's buffers); the slowest catch up by the fourth.
        for (size_t i = 0; i < 2; ++i)
            EXPECT_EQ(run.presented[i].presented_ns, plan.grid.start_ns(run.presented[i].frame) + c.present_ns);
        for (size_t i = 3; i < run.presented.size(); ++i) {
            EXPECT_EQ(run.presented[i].presented_ns,
                      plan.grid.start_ns(run.presented[i].frame) + c.present_ns - c.lead_ns)
                << run.presented[i].frame;
        }
    }
}

TEST(frame_pacer, one_slow_present_leaves_the_others_on_the_grid)
{
    const pacing_plan plan = plan_pacing(frame_rate::vga, 0);
    const paced_run run =
        run_paced(plan, display_named("60 Hz"), {.present_ns = ms, .slow_present = stall{200, 12 * ms}});
    EXPECT_EQ(run.dropped, std::vector<int64_t>{});
    for (size_t i = 3; i < run.presented.size(); ++i) {
        const int64_t late = run.presented[i].frame == 200 ? 12 * ms : 0;
        EXPECT_EQ(run.presented[i].presented_ns, plan.grid.start_ns(run.presented[i].frame) + late)
            << run.presented[i].frame;
    }
}

TEST(frame_pacer, a_window_moved_to_another_display_goes_on_at_its_rate_from_the_frame_it_is_at)
{
    frame_pacer pacer(refresh_frame_grid(60), false);
    const frame_grid faster = refresh_frame_grid(144);
    const int64_t start = 123 * ms;
    pacer.start(start);
    for (int64_t frame = 1; frame <= frames_in_a_run; ++frame) {
        const int64_t moved_at = 500;
        if (frame == moved_at + 1)
            pacer.change_grid(faster);
        const int64_t expected = frame <= moved_at ? refresh_frame_grid(60).start_ns(frame)
                                                   : refresh_frame_grid(60).start_ns(moved_at) +
                                                         faster.start_ns(frame) - faster.start_ns(moved_at);
        const frame_step step = pacer.next_frame(start + expected - ms);
        ASSERT_TRUE(step.present) << frame;
        ASSERT_EQ(step.present_at_ns, start + expected) << frame;
        pacer.presented(step.present_at_ns, step.present_at_ns);
    }
}

TEST(frame_pacer, only_a_refresh_within_half_a_percent_of_the_vgas_is_its_rate)
{
    struct rate_case {
        int hz;
        bool vga;
    };
    const rate_case rates[] = {{0, false}, {59, false}, {60, false}, {69, false}, {70, true}, {71, false}, {72, false},
                               {75, false}, {140, false}, {-70, false}};
    for (const rate_case &r : rates) {
        EXPECT_EQ(refresh_is_vga_rate(r.hz), r.vga) << r.hz;
    }
    EXPECT_EQ(vga_frame_grid().start_ns(1136), 16'208'587'884) << "1136 x 800 x 449 / 25.175 MHz, rounded down";
    EXPECT_EQ(refresh_frame_grid(144).start_ns(144 * 7 + 1), 7'000'000'000 + 6'944'444);
}

} // namespace
