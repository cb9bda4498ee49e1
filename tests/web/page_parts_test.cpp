// The page's pacer, DOS directory and keyboard, without a browser.
#include <gtest/gtest.h>

#include <string.h>

#include <vector>

#include "frontends/web/page_directory.h"
#include "frontends/web/page_keyboard.h"
#include "frontends/web/page_pacer.h"
#include "platform/pc.h"

namespace {

// Frame n of the VGA's starts n x 800 x 449 / 25 175 000 s after the first,
// rounded down to the nanosecond: the times below are worked out from that,
// not from the grid the pacer uses.
constexpr int64_t run_frames = 1136; // a whole run's
// One frame's time is 359 200 / 25 175 000 s, or 14 268 123.138... ns, and the fraction is
// dropped. Later starts can't be had by multiplying this constant: by frame 1000 the lost
// fractions add up to 138 ns.
constexpr int64_t frame_1_ns = 14'268'123;

TEST(vga_frames_begun_by, counts_the_frame_begun_at_each_boundary)
{
    struct boundary {
        int64_t elapsed_ns;
        int64_t frames;
    };
    // Frame 0 begins at time 0, so the count at a boundary is the frame's number plus one, and a
    // time before the start counts none. Pairs one nanosecond apart catch a boundary that falls
    // early or late. Every 1007 frames take a whole 14.368 s, so that boundary has no fraction to
    // round, and the millionth would show an error that grows with the count.
    const boundary cases[] = {
        {-1, 0},
        {0, 1},
        {frame_1_ns - 1, 1},
        {frame_1_ns, 2},
        {14'353'731'876, 1007},        // frame 1006
        {14'368'000'000 - 1, 1007},    // frame 1007 is 14.368 s in, exactly
        {14'368'000'000, 1008},
        {14'268'123'138'033 - 1, 1'000'000},
        {14'268'123'138'033, 1'000'001},
    };
    for (const boundary &c : cases)
        EXPECT_EQ(vga_frames_begun_by(c.elapsed_ns), c.frames) << c.elapsed_ns;
}

// Animation frames at a display's refresh, with the run's frames drawn as
// the page draws them; what each refresh drew.
std::vector<int64_t> frames_drawn_at_refreshes(page_pacer &pacer, double refresh_hz, int64_t &now_ns, int64_t &frame,
                                        int64_t last_frame)
{
    // `frame` is the next frame to run and `now_ns` the next refresh; both are left advanced for
    // the caller. The last entry can be past `last_frame` when several frames fall due together.
    std::vector<int64_t> drawn;
    while (frame <= last_frame) {
        // An answer below `frame` means nothing new is due: the picture stays and the same number
        // is recorded again.
        const int64_t due = pacer.latest_due(now_ns, frame);
        if (due >= frame)
            frame = due + 1;
        drawn.push_back(frame - 1);
        now_ns += static_cast<int64_t>(1e9 / refresh_hz);
    }
    return drawn;
}

TEST(page_pacer, vga_rate_holds_the_grid_at_any_refresh)
{
    // A refresh at 60 Hz lasts 16.67 ms against a frame's 14.27 ms, so now and then two frames
    // fall due at once. From 75 Hz up a refresh is shorter than a frame (13.33 ms), so some
    // refreshes pass none and no refresh passes two.
    struct display {
        double refresh_hz;
        int64_t most_per_refresh; // frames passed at one refresh
    };
    const display displays[] = {{60, 2}, {70.086, 2}, {75, 1}, {120, 1}, {144, 1}, {240, 1}};
    for (const display &d : displays) {
        SCOPED_TRACE(d.refresh_hz);
        page_pacer pacer;
        // A start other than zero shows that the grid is counted from the first call's time, not
        // from the clock's own zero.
        const int64_t start_ns = 5'000'000'000;
        int64_t now_ns = start_ns, frame = 1;
        const std::vector<int64_t> drawn = frames_drawn_at_refreshes(pacer, d.refresh_hz, now_ns, frame, run_frames);
        EXPECT_EQ(drawn.front(), 1) << "the first refresh draws the first frame";
        for (size_t i = 1; i < drawn.size(); ++i) {
            ASSERT_GE(drawn[i] - drawn[i - 1], 0);
            ASSERT_LE(drawn[i] - drawn[i - 1], d.most_per_refresh) << "refresh " << i;
        }
        // No drift: the last frame shows at the first refresh at or after
        // its time on the grid.
        const int64_t last_refresh_ns = now_ns - static_cast<int64_t>(1e9 / d.refresh_hz);
        // The pacer's frames count from 1 and the grid's from 0, so the last of the 1136 lies 1135
        // frame times after the start.
        const int64_t grid_ns = start_ns + 16'194'319'761; // frame 1135
        EXPECT_GE(last_refresh_ns, grid_ns);
        // The extra nanosecond allows for `grid_ns` being rounded down: a refresh exactly on it
        // may still be too early for the frame.
        EXPECT_LT(last_refresh_ns - grid_ns, static_cast<int64_t>(1e9 / d.refresh_hz) + 1);
    }
}

TEST(page_pacer, display_rate_passes_one_frame_per_refresh)
{
    // At 7 Hz a refresh lasts as long as ten VGA frames, yet only one may pass: at this rate the
    // clock has no say.
    for (double refresh_hz : {60.0, 144.0, 7.0}) {
        page_pacer pacer;
        pacer.set_rate(page_rate::display);
        int64_t now_ns = 0, frame = 1;
        const std::vector<int64_t> drawn = frames_drawn_at_refreshes(pacer, refresh_hz, now_ns, frame, 100);
        ASSERT_EQ(drawn.size(), 100u) << refresh_hz;
        for (size_t i = 0; i < drawn.size(); ++i)
            EXPECT_EQ(drawn[i], static_cast<int64_t>(i + 1));
    }
}

TEST(page_pacer, comes_back_from_a_stall_where_the_clock_says_within_its_bound)
{
    struct stall {
        int64_t ns;
        int64_t frames_passed; // at the first refresh after it
    };
    // With frame 1 at 0, a call ten frame times later finds frames 2 to 11 due, so it answers 11.
    // An hour holds some 252 000 frames, and there the limit decides instead.
    const stall stalls[] = {
        {142'681'231, 10},     // frame 10: a late refresh, the frames in between pass at once
        {4'280'436'941, 300},  // frame 300: a tab in the background for seconds
        {3'600'000'000'000, page_catch_up_limit},
    };
    for (const stall &s : stalls) {
        SCOPED_TRACE(s.ns);
        page_pacer pacer;
        ASSERT_EQ(pacer.latest_due(0, 1), 1);
        EXPECT_EQ(pacer.latest_due(s.ns, 2), 1 + s.frames_passed);
        // Then back on a grid, at the usual pace: no second burst.
        int64_t now_ns = s.ns, frame = 2 + s.frames_passed;
        // `last_frame` is passed by value, so it stays 200 past the starting frame while the
        // helper advances `frame`.
        const std::vector<int64_t> drawn = frames_drawn_at_refreshes(pacer, 60, now_ns, frame, frame + 200);
        for (size_t i = 1; i < drawn.size(); ++i)
            ASSERT_LE(drawn[i] - drawn[i - 1], 2) << "refresh " << i;
    }
}

TEST(page_pacer, starts_afresh_after_a_restart_or_a_change_of_rate)
{
    page_pacer pacer;
    ASSERT_EQ(pacer.latest_due(0, 1), 1);
    pacer.restart(); // a pause of ten seconds
    // The first call after a restart puts the frame asked for at that moment, so the ten seconds
    // bring no frames to catch up.
    EXPECT_EQ(pacer.latest_due(10'000'000'000, 2), 2);
    EXPECT_EQ(pacer.latest_due(10'000'000'000 + frame_1_ns - 1, 3), 2) << "frame 3 isn't due yet";
    // Going to the other rate and back must also drop the old grid, or frame 3 would come with a
    // burst for the 89 seconds since.
    pacer.set_rate(page_rate::display);
    pacer.set_rate(page_rate::vga);
    EXPECT_EQ(pacer.latest_due(99'000'000'000, 3), 3);
}

TEST(page_directory, finds_files_as_dos_does_and_reads_them_in_bounds)
{
    page_directory directory;
    // `store` hands back room for the file's bytes, which the caller fills in afterwards.
    uint8_t *bytes = directory.store("font.dat", 5);
    memcpy(bytes, "abcde", 5);
    EXPECT_LT(directory.open("other.dat"), 0);
    EXPECT_LT(directory.open(""), 0);
    const int file = directory.open("FONT.DAT");
    ASSERT_GE(file, 0);

    uint8_t buffer[8];
    memset(buffer, '.', sizeof buffer);
    ASSERT_TRUE(directory.read(file, buffer, 3));
    // The open file keeps its place, so this read starts at "d". It asks for five bytes, gets "de"
    // and still succeeds; the last three dots show that nothing is written past the file's end.
    ASSERT_TRUE(directory.read(file, buffer + 3, 5)); // two bytes left
    EXPECT_EQ(std::string(reinterpret_cast<char *>(buffer), 8), "abcde...");
    EXPECT_TRUE(directory.read(file, buffer, 4)) << "at the end: nothing, and no failure";
    directory.close(file);
    EXPECT_FALSE(directory.read(file, buffer, 1)) << "closed";
    EXPECT_FALSE(directory.read(-1, buffer, 1));
    EXPECT_FALSE(directory.read(99, buffer, 1));
}

TEST(page_directory, a_font_replaced_emptied_made_unreadable_or_removed)
{
    page_directory directory;
    directory.store("font.dat", 16786);
    // Storing under a name already there replaces that file, so the read below meets the empty
    // one.
    directory.store("font.dat", 0);
    uint8_t buffer[4] = {7, 7, 7, 7};
    int file = directory.open("font.dat");
    ASSERT_TRUE(directory.read(file, buffer, 4));
    EXPECT_EQ(buffer[0], 7) << "an empty file leaves the buffer as it was";
    directory.close(file);

    // An unreadable file still opens, and only the read fails, which sets it apart from a missing
    // file, whose `open` gives a negative number.
    directory.store_unreadable("font.dat");
    file = directory.open("font.dat");
    ASSERT_GE(file, 0) << "there, but";
    EXPECT_FALSE(directory.read(file, buffer, 4));
    directory.close(file);

    directory.remove("font.dat");
    EXPECT_LT(directory.open("font.dat"), 0);
    // A file stored after the removal reads normally again, with nothing left of the unreadable
    // state.
    directory.store("font.dat", 1)[0] = 9;
    file = directory.open("font.dat");
    ASSERT_TRUE(directory.read(file, buffer, 4));
    EXPECT_EQ(buffer[0], 9);
}

TEST(page_keyboard, modifiers_and_locks_as_the_bios_keeps_them)
{
    struct held_keys {
        std::vector<const char *> codes;
        page_lock_states locks;
        uint8_t flags;
        uint8_t flags_2;
    };
    using namespace pc::keyboard_flag;
    // The first flag byte has one bit each for Ctrl and Alt, whichever side is held, but one for
    // each Shift. The second adds only the left Ctrl and left Alt, so right-hand keys leave it 0.
    // Lock states come with the event, whatever its key: "KeyA" alone sets all three.
    const held_keys cases[] = {
        {{}, {}, 0, 0},
        {{"ControlLeft"}, {}, ctrl, pc::keyboard_flag_2::left_ctrl},
        {{"ControlRight"}, {}, ctrl, 0},
        {{"AltLeft", "AltRight"}, {}, alt, pc::keyboard_flag_2::left_alt},
        {{"ControlRight", "AltRight"}, {}, ctrl | alt, 0},
        {{"ShiftLeft", "ShiftRight"}, {}, left_shift | right_shift, 0},
        {{"KeyA", "MetaLeft", "Insert"}, {}, 0, 0},
        {{"KeyA"}, {true, true, true}, caps_lock | num_lock | scroll_lock, 0},
    };
    for (const held_keys &c : cases) {
        page_keyboard keyboard;
        for (const char *code : c.codes)
            page_keyboard_event(keyboard, code, true, c.locks);
        EXPECT_EQ(page_keyboard_flags(keyboard), c.flags) << c.codes.size();
        EXPECT_EQ(page_keyboard_flags_2(keyboard), c.flags_2) << c.codes.size();
    }
}

TEST(page_keyboard, a_key_let_go_clears_only_its_own_side)
{
    page_keyboard keyboard;
    page_keyboard_event(keyboard, "ControlLeft", true, {});
    page_keyboard_event(keyboard, "ControlRight", true, {});
    // The right Ctrl is still down, so the shared Ctrl bit must stay while the left key's own bit
    // goes.
    page_keyboard_event(keyboard, "ControlLeft", false, {});
    EXPECT_EQ(page_keyboard_flags(keyboard), pc::keyboard_flag::ctrl);
    EXPECT_EQ(page_keyboard_flags_2(keyboard), 0);

    // The right Ctrl is still held as left Alt goes down, so the release has two keys to clear,
    // and only Caps Lock may remain.
    page_keyboard_event(keyboard, "AltLeft", true, {true, false, false});
    page_keyboard_release_all(keyboard);
    EXPECT_EQ(page_keyboard_flags(keyboard), pc::keyboard_flag::caps_lock) << "locks are states, not keys held";
    EXPECT_EQ(page_keyboard_flags_2(keyboard), 0);
}

} // namespace
