// Pause and step on the software PC: the program waits in its retrace loop
// while the frame clock stands still, each step runs exactly one frame, and
// the pictures are the recorder's frames of those numbers.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "frontends/common/display_image.h"
#include "frontends/common/program_run.h"
#include "frontends/common/run_pause.h"
#include "platform/emulated/machine.h"
#include "platform/pc.h"
#include "scroller/frame_loop.h"
#include "tests/fake_host.h"
#include "tests/support/random_bytes.h"

namespace {

constexpr int paused_at = 300;

// The frames looked at: the pause's, the steps' and after, and the last.
bool looked_at(int frame)
{
    return (frame >= paused_at && frame <= paused_at + 5) || frame == full_run_retraces;
}

std::vector<uint8_t> font()
{
    const std::string bytes = test_support::random_font(5);
    return {bytes.begin(), bytes.end()};
}

// A host that shows frames as the window does, paused after frame 300: the
// program polls a few times while held, then one step, and so on, and the
// keys come at the polls given.
class pausing_host : public fake_host {
public:
    int steps = 3;
    bool ctrl_alt_while_paused = false;
    int polls_per_hold = 4;

    std::map<int, rgb_image> pictures; // the frames looked at, as drawn
    int frames = 0;
    int held_polls = 0;
    bool held_picture_changed = false;

    void on_retrace_poll(emulated_pc &pc) override
    {
        if (!waiting_) {
            ++frames;
            if (looked_at(frames))
                render_display(look_at_display(pc), pictures[frames]);
            if (frames == paused_at)
                pause_.toggle();
        } else {
            ++held_polls;
            rgb_image now;
            render_display(look_at_display(pc), now);
            held_picture_changed = held_picture_changed || now != pictures[frames];
            if (++polls_this_hold == polls_per_hold) {
                if (ctrl_alt_while_paused)
                    set_keyboard_flags(pc, pc::keyboard_flag::ctrl | pc::keyboard_flag::alt, 0);
                else if (steps_taken < steps)
                    ++steps_taken, pause_.step();
                else
                    pause_.toggle();
            }
        }
        waiting_ = !pause_.lets_frame_pass(pc.bios_data.bytes[pc::keyboard_flags_offset]);
        if (!waiting_) {
            polls_this_hold = 0;
            frame_clock_advance(pc.clock);
        }
    }

private:
    run_pause pause_;
    bool waiting_ = false;
    int polls_this_hold = 0;
    int steps_taken = 0;
};

// The recorder's pictures of the frames looked at.
std::map<int, rgb_image> recorded_frames()
{
    fake_host host;
    host.files["font.dat"] = font();
    std::map<int, rgb_image> frames;
    host.at_retrace = [&](emulated_pc &pc, int n) {
        if (looked_at(n))
            render_display(take_display_snapshot(pc), frames[n]);
    };
    EXPECT_EQ(power_on_and_run_scroller(host), 0);
    return frames;
}

TEST(run_pause, three_steps_run_exactly_the_next_three_frames_and_the_run_goes_on_as_it_would)
{
    const std::map<int, rgb_image> recorded = recorded_frames();
    pausing_host host;
    host.files["font.dat"] = font();
    EXPECT_EQ(power_on_and_run_scroller(host), 0);

    // Held four polls at 300 and after each of the three steps, the picture
    // unchanged meanwhile; then the whole run, frame for frame.
    EXPECT_EQ(host.held_polls, 4 * 4);
    EXPECT_FALSE(host.held_picture_changed);
    EXPECT_EQ(host.frames, full_run_retraces);
    ASSERT_EQ(host.pictures.size(), recorded.size());
    for (const auto &[frame, picture] : recorded)
        ASSERT_TRUE(host.pictures.at(frame) == picture) << "frame " << frame;
}

TEST(run_pause, ctrl_and_alt_end_the_run_while_paused)
{
    pausing_host host;
    host.files["font.dat"] = font();
    host.ctrl_alt_while_paused = true;
    EXPECT_EQ(power_on_and_run_scroller(host), 0);
    // The program saw the keys after the retrace the pause let pass, and
    // drew nothing more.
    EXPECT_EQ(host.frames, paused_at);
    EXPECT_EQ(host.held_polls, 4);
}

TEST(run_pause, a_step_while_running_is_nothing_and_a_new_pause_starts_without_steps)
{
    run_pause pause;
    pause.step();
    EXPECT_TRUE(pause.lets_frame_pass(0));
    pause.toggle();
    EXPECT_FALSE(pause.lets_frame_pass(0));
    pause.step();
    pause.step();
    pause.toggle(); // let go with two steps left
    pause.toggle();
    EXPECT_FALSE(pause.lets_frame_pass(0));
    pause.step();
    EXPECT_TRUE(pause.lets_frame_pass(0));
    EXPECT_FALSE(pause.lets_frame_pass(0));
    // Ctrl alone, or Alt alone, is no way through.
    EXPECT_FALSE(pause.lets_frame_pass(pc::keyboard_flag::ctrl));
    EXPECT_FALSE(pause.lets_frame_pass(pc::keyboard_flag::alt));
}

} // namespace
