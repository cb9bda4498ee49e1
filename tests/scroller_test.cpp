// The program on the software PC, in process: renderer, band shift, loop
// and exits, checked frame by frame against what the display must show.
#include <gtest/gtest.h>

#include <string.h>

#include <string>

#include "frontends/common/program_run.h"
#include "loader/program_image.h"
#include "platform/emulated/default_palettes.h"
#include "platform/emulated/machine.h"
#include "platform/pc.h"
#include "scroller/display.h"
#include "scroller/frame_loop.h"
#include "scroller/message.h"
#include "scroller/renderer.h"
#include "shell/font_loader.h"
#include "tests/fake_host.h"
#include "tests/support/random_bytes.h"

namespace {

// Runs the scroller in process on the emulated PC and compares its video memory, CRTC and palette
// with values worked out here. The scroller_run tests that start the program give a fake_host the
// font and keys, and use its at_retrace hook to look at the machine, or change it, in mid-run. The
// renderer_test tests put a computed pattern in font_buffer, point message_start at a short text
// and call the drawing code themselves. The machine and the program's cursor are globals, so each
// test has to power on or set up again before it relies on them.
const std::string glyph_order = character_set;
constexpr uint8_t ctrl_and_alt = pc::keyboard_flag::ctrl | pc::keyboard_flag::alt;

std::vector<uint8_t> random_font(size_t size, unsigned seed)
{
    const std::string bytes = test_support::random_bytes(size, seed);
    return {bytes.begin(), bytes.end()};
}

uint8_t font_pixel(const std::vector<uint8_t> &font, int glyph, int column, int row)
{
    // The glyphs stand side by side in one wide bitmap: a glyph starts glyph_size bytes after the
    // one before it, and the next row of the same glyph is font_row_stride bytes on.
    const size_t offset = font_bitmap_offset + glyph_size * glyph + column + font_row_stride * row;
    // A short file leaves the end of the font buffer at its fill value, so a pixel past the file's
    // end is expected to be that fill and not 0.
    return offset < font.size() ? font[offset] : font_buffer_fill;
}

// The byte that pass p (from 1) of the loop draws in band row r.
uint8_t drawn_in_pass(const std::vector<uint8_t> &font, int pass, int row)
{
    // Each character takes sixteen passes: pass 16 is column 15 of character 0, pass 17 is column
    // 0 of character 1.
    const int character = (pass - 1) / 16;
    const int column = (pass - 1) % 16;
    // The result of find is used unchecked; this rests on every message character having a glyph,
    // which message_has_its_fixed_shape checks.
    const int glyph = static_cast<int>(glyph_order.find(static_cast<char>(scroll_message[character])));
    return font_pixel(font, glyph, column, row);
}

// Frame n: the band holds passes n - 78 ... n in groups of four columns,
// the last group twice; everything else is 0. The scroller's look is set.
::testing::AssertionResult frame_is_as_drawn(const emulated_pc &pc, const std::vector<uint8_t> &font, int n)
{
    for (int row = 0; row < 200; ++row) {
        for (int x = 0; x < 320; ++x) {
            uint8_t expected = 0;
            if (row >= 4 && row < 20) {
                // A pass draws at x 316-319, and the shift copies that group to 312-315 without
                // clearing the edge, so groups 78 and 79 both show the newest pass.
                const int group = x / 4 < 79 ? x / 4 : 78;
                const int pass = n - 78 + group;
                // Passes before the first drew nothing. In frame 1, group 78 is pass 1 and group
                // 77 would be pass 0, so only x 312-319 can differ from 0.
                expected = pass >= 1 ? drawn_in_pass(font, pass, row - 4) : 0;
            }
            const uint8_t actual = pc.video_memory.bytes[row * 320 + x];
            if (actual != expected)
                return ::testing::AssertionFailure() << "frame " << n << " row " << row << " column " << x
                                                     << ": " << int(actual) << " != " << int(expected);
        }
    }
    if (pc.crtc.registers[pc::crtc_maximum_scan_line] != 0x50)
        return ::testing::AssertionFailure() << "maximum scan line "
                                             << int(pc.crtc.registers[pc::crtc_maximum_scan_line]);
    // The scroller's own colours come first; entries 48 to 255, 208 of three bytes each, must
    // still be the mode's defaults.
    if (memcmp(pc.dac.entries, palette_table, sizeof palette_table) != 0 ||
        memcmp(pc.dac.entries[48], mode_13h_default_dac[48], 208 * 3) != 0)
        return ::testing::AssertionFailure() << "palette differs in frame " << n;
    return ::testing::AssertionSuccess();
}

TEST(scroller_run, every_frame_of_a_full_run_is_the_one_drawn)
{
    struct font_case {
        const char *name;
        size_t size;
    };
    // An exact font, and a short one whose missing bytes show as 20h.
    const font_case cases[] = {{"exact", font_file_size}, {"short", font_bitmap_offset + font_row_stride * 9 + 100}};
    for (const font_case &c : cases) {
        SCOPED_TRACE(c.name);
        fake_host host;
        // The short font ends 100 bytes into bitmap row 9: rows 0-8 are complete, and row 9 has
        // glyphs 0-5 and four columns of glyph 6 (6 * 16 + 4 = 100). The rest must be drawn as
        // fill.
        const std::vector<uint8_t> font = random_font(c.size, 7);
        host.files["font.dat"] = font;
        int bad_frames = 0;
        host.at_retrace = [&](emulated_pc &pc, int n) {
            const auto result = frame_is_as_drawn(pc, font, n);
            // Every bad frame is counted, but only the first three are described, so that one
            // fault doesn't print a message for the whole run.
            if (!result && bad_frames++ < 3)
                ADD_FAILURE() << result.message();
        };
        EXPECT_EQ(power_on_and_run_scroller(host), 0);
        EXPECT_EQ(host.retraces, full_run_retraces);
        EXPECT_EQ(bad_frames, 0);
        EXPECT_EQ(the_pc().video_mode, pc::text_mode);
        EXPECT_EQ(the_pc().crtc.registers[pc::crtc_maximum_scan_line], 0x4F);
        EXPECT_EQ(host.output, "");
        EXPECT_EQ(host.closed, 1);
    }
}

TEST(scroller_run, a_font_that_cannot_be_opened_or_read_ends_the_run_before_it_starts)
{
    struct font_case {
        const char *name;
        bool present;
        bool readable;
    };
    const font_case cases[] = {{"missing", false, false}, {"opens, but the read fails", true, false}};
    for (const font_case &c : cases) {
        SCOPED_TRACE(c.name);
        fake_host host;
        if (c.present)
            host.files["font.dat"] = random_font(font_file_size, 9);
        if (!c.readable)
            host.unreadable.insert("font.dat");
        EXPECT_EQ(power_on_and_run_scroller(host), font_failure_return_code);
        EXPECT_EQ(host.output, " SHIT ! \n\r");
        // No retrace means the loop never began: the font is loaded before the first frame.
        EXPECT_EQ(host.retraces, 0);
        EXPECT_EQ(the_pc().video_mode, pc::text_mode);
        EXPECT_EQ(host.closed, c.present ? 1 : 0) << "DOS closes what the program left open";
    }
}

TEST(scroller_run, message_has_its_fixed_shape)
{
    // Spaces around a middle of the maker's words, then the emblem: only the
    // wording of the middle is free, and the run's length rests on the rest.
    enum class part { spaces, words, emblem };
    struct stretch {
        part kind;
        int length;
    };
    // The lengths add up to 71 characters, which at sixteen columns each make 1136 columns to
    // draw.
    const stretch shape[] = {{part::spaces, 3}, {part::words, 56}, {part::spaces, 2}, {part::emblem, 1},
                             {part::spaces, 9}};
    const auto fits = [](part kind, uint8_t c) {
        switch (kind) {
        case part::spaces:
            return c == ' ';
        case part::words:
            return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == ',' || c == ' ';
        case part::emblem:
            return c == 'O';
        }
        return false;
    };
    int at = 0;
    for (const stretch &s : shape) {
        for (int i = 0; i < s.length; ++i, ++at) {
            ASSERT_LT(at, scroll_message_length);
            EXPECT_TRUE(fits(s.kind, scroll_message[at])) << "character " << at << ": '" << scroll_message[at] << "'";
        }
        // The spaces around the words are exactly as many as they are.
        if (s.kind == part::words) {
            // The loop has already moved `at` past the stretch: after the words it is 59, so these
            // look at characters 3 and 58, the first and last of the middle.
            EXPECT_NE(scroll_message[at - s.length], ' ');
            EXPECT_NE(scroll_message[at - 1], ' ');
        }
    }
    EXPECT_EQ(at, scroll_message_length);
    EXPECT_EQ(scroll_message[scroll_message_length], end_of_message);
    // Every character has a glyph: none ends the run with the bad-character
    // code.
    for (int i = 0; i < scroll_message_length; ++i)
        EXPECT_NE(glyph_order.find(static_cast<char>(scroll_message[i])), std::string::npos) << i;
}

TEST(scroller_run, keys_end_the_run_only_when_ctrl_and_alt_are_both_held)
{
    struct key_case {
        const char *name;
        uint8_t flags, flags_2;
        int retraces;
    };
    // F3h is every bit of the first flag byte but ctrl (04h) and alt (08h). With both held from
    // the start the count is 1, not 0, because the keys are looked at only after a frame has been
    // shown.
    const key_case cases[] = {
        {"ctrl and alt", ctrl_and_alt, 0x00, 1},
        {"ctrl and alt with everything else", 0xFF, 0xFF, 1},
        {"ctrl", pc::keyboard_flag::ctrl, 0x00, full_run_retraces},
        {"alt", pc::keyboard_flag::alt, 0x00, full_run_retraces},
        {"shifts, locks, insert", 0xF3, 0x00, full_run_retraces},
        {"every bit of 0418h", 0x00, 0xFF, full_run_retraces},
    };
    for (const key_case &c : cases) {
        SCOPED_TRACE(c.name);
        fake_host host;
        const std::vector<uint8_t> font = random_font(font_file_size, 3);
        host.files["font.dat"] = font;
        host.keys_at_start = c.flags;
        host.keys_2_at_start = c.flags_2;
        // Stays false if no retrace ever comes, so a run without a first frame fails too.
        bool first_frame_right = false;
        host.at_retrace = [&](emulated_pc &pc, int n) {
            if (n == 1)
                first_frame_right = frame_is_as_drawn(pc, font, 1);
        };
        EXPECT_EQ(power_on_and_run_scroller(host), 0);
        EXPECT_EQ(host.retraces, c.retraces);
        EXPECT_TRUE(first_frame_right);
        EXPECT_EQ(the_pc().video_mode, pc::text_mode);
    }
}

TEST(scroller_run, keys_pressed_mid_run_end_it_after_the_next_retrace)
{
    fake_host host;
    host.files["font.dat"] = random_font(font_file_size, 5);
    host.at_retrace = [](emulated_pc &pc, int n) {
        // The flags change inside retrace 100 and the check that follows it sees them, so there is
        // no retrace 101.
        if (n == 100)
            set_keyboard_flags(pc, ctrl_and_alt, 0);
    };
    EXPECT_EQ(power_on_and_run_scroller(host), 0);
    EXPECT_EQ(host.retraces, 100);
}

// In-process runs of the renderer on a text of our own.
class renderer_test : public ::testing::Test {
protected:
    void SetUp() override
    {
        power_on(the_pc(), host);
        // Most tests below set only message_start and count on char_index, glyph_column and
        // message_done being zero after this set-up.
        load_program_image();
        // Glyph k's pixel at column c, row r is k + 16 c + r + 1 (mod 256).
        for (size_t k = 0; k < glyph_order.size(); ++k)
            for (int c = 0; c < glyph_size; ++c)
                for (int r = 0; r < glyph_size; ++r)
                    font_buffer[font_bitmap_offset + glyph_size * k + c + font_row_stride * r] =
                        static_cast<uint8_t>(k + 16 * c + r + 1);
        set_video_mode(pc::graphics_mode);
    }

    fake_host host;
    // The machine outlives the fixture, which is why SetUp powers it on with this test's own host.
    emulated_pc &pc = the_pc();
};

TEST_F(renderer_test, every_byte_value_finds_its_glyph_or_ends_with_19)
{
    // Stops at 254 because FFh is the end marker and not a character.
    for (int value = 0; value < 255; ++value) {
        SCOPED_TRACE(value);
        // Static because message_start, a global, still points here after the loop body ends.
        static uint8_t text[2];
        text[0] = static_cast<uint8_t>(value);
        text[1] = 0xFF;
        // The value before may have moved the cursor to column 1, so it goes back to the glyph's
        // first column.
        char_index = 0;
        glyph_column = 0;
        message_start = text;
        // The mode set clears the picture: a pixel left by the value before can't pass for this
        // one's, and a bad character must leave the edge at 0.
        set_video_mode(pc::graphics_mode);
        // A bad character terminates inside draw_next_column, so the terminate(0) after it is
        // reached only when a glyph was found.
        const int code = run_to_termination(pc, [] {
            draw_next_column();
            terminate(0);
        });
        const size_t glyph = value == 0 ? std::string::npos : glyph_order.find(static_cast<char>(value));
        if (glyph == std::string::npos) {
            EXPECT_EQ(code, bad_character_return_code);
            EXPECT_EQ(pc.video_memory.bytes[4 * 320 + 316], 0);
        } else {
            EXPECT_EQ(code, 0);
            EXPECT_EQ(pc.video_memory.bytes[4 * 320 + 316], glyph + 1);
        }
    }
}

TEST_F(renderer_test, a_column_is_four_equal_bytes_in_the_band_edge_only)
{
    static const uint8_t text[] = {'b', 0xFF};
    message_start = text;
    std::vector<uint8_t> before(pc.video_memory.bytes, pc.video_memory.bytes + 0x10000);
    draw_next_column();
    for (int offset = 0; offset < 0x10000; ++offset) {
        const int row = offset / 320;
        const int x = offset % 320;
        const bool in_edge = row >= 4 && row < 20 && x >= 316 && offset < 64000;
        // "b" is glyph 1, so its column 0 runs from 2 in row 4 to 17 in row 19. The loop goes on
        // past the visible 64000 bytes to catch stray writes there.
        const uint8_t expected = in_edge ? static_cast<uint8_t>(1 + (row - 4) + 1) : before[static_cast<size_t>(offset)];
        ASSERT_EQ(pc.video_memory.bytes[offset], expected) << "offset " << offset;
    }
}

TEST_F(renderer_test, cursor_walks_sixteen_columns_a_character_and_stops_at_the_marker)
{
    static const uint8_t text[] = {'a', 'c', 0xFF};
    message_start = text;
    for (int call = 1; call <= 16; ++call) {
        draw_next_column();
        // "a" is glyph 0, so row 0 of its columns reads 1, 17, 33 and so on up to 241 at call 16.
        // That same call sets the column back to 0 and moves on to the next character.
        EXPECT_EQ(pc.video_memory.bytes[4 * 320 + 319], 0 + 16 * (call - 1) + 1);
        EXPECT_EQ(glyph_column, call % 16);
        EXPECT_EQ(char_index, call == 16 ? 1 : 0);
    }
    draw_next_column(); // column 0 of "c"
    // Screen row 5 is glyph row 1: glyph 2, column 0, row 1 gives 2 + 0 + 1 + 1 = 4.
    EXPECT_EQ(pc.video_memory.bytes[5 * 320 + 316], 2 + 1 + 1);
    for (int call = 0; call < 15; ++call)
        draw_next_column();
    EXPECT_EQ(char_index, 2);
    EXPECT_EQ(glyph_column, 0);
    // The cursor already stands on the marker, but the end is noticed only by the next call, which
    // sets message_done, draws nothing and leaves the cursor where it is.
    EXPECT_EQ(message_done, 0);

    const std::vector<uint8_t> before(pc.video_memory.bytes, pc.video_memory.bytes + 0x10000);
    draw_next_column();
    EXPECT_EQ(message_done, 1);
    EXPECT_EQ(char_index, 2);
    EXPECT_EQ(glyph_column, 0);
    EXPECT_EQ(std::vector<uint8_t>(pc.video_memory.bytes, pc.video_memory.bytes + 0x10000), before);
}

TEST_F(renderer_test, shift_moves_the_band_left_by_four_and_keeps_the_edge)
{
    // Bytes four apart in a row differ by 28 and bytes one row apart by 193 (mod 256), so a shift
    // by a wrong distance or from a wrong row shows.
    for (int offset = 0; offset < 64000; ++offset)
        frame_buffer_store(static_cast<uint16_t>(offset), static_cast<uint8_t>(offset * 7 + offset / 320));
    const std::vector<uint8_t> before(pc.video_memory.bytes, pc.video_memory.bytes + 64000);
    shift_band();
    for (int row = 0; row < 200; ++row) {
        for (int x = 0; x < 320; ++x) {
            const size_t offset = static_cast<size_t>(row * 320 + x);
            const bool in_band = row >= 4 && row < 20;
            // The last four columns have nothing to their right in the row and keep their bytes;
            // reading on would bring in the start of the next row.
            const size_t source = in_band && x < 316 ? offset + 4 : offset;
            ASSERT_EQ(pc.video_memory.bytes[offset], before[source]) << "row " << row << " column " << x;
        }
    }
}

TEST_F(renderer_test, a_bad_character_mid_text_leaves_the_scroller_display)
{
    static const uint8_t text[] = {'a', 'B', 'c', 0xFF};
    message_start = text;
    const int code = run_to_termination(pc, [] { run_scroller(); terminate(0); });
    EXPECT_EQ(code, bad_character_return_code);
    // "a" takes sixteen passes, each with its retrace; the seventeenth meets "B", which has no
    // glyph, and ends before another retrace.
    EXPECT_EQ(host.retraces, 16);
    // This exit doesn't go back to text mode, unlike the end of a full run, so the stretched rows
    // and the palette stay set as well.
    EXPECT_EQ(pc.video_mode, pc::graphics_mode);
    EXPECT_EQ(pc.crtc.registers[pc::crtc_maximum_scan_line], 0x50);
    EXPECT_EQ(memcmp(pc.dac.entries, palette_table, sizeof palette_table), 0);
    // The 16 columns of "a" are on screen, the last at the edge.
    EXPECT_EQ(pc.video_memory.bytes[4 * 320 + 319], 0 + 16 * 15 + 1);
}

TEST_F(renderer_test, set_up_keeps_the_top_bits_of_maximum_scan_line)
{
    // Bits 7-5 hold other settings: whatever stands in them is kept, and
    // bits 4-0 become 17 scan lines a row whatever they held.
    struct register_case {
        uint8_t before, after;
    };
    // For A5h the top bits A0h stay and the low five become 10h, giving B0h. The register holds
    // the lines a row less one, so 10h means 17.
    const register_case cases[] = {
        {0x41, 0x50}, {0x00, 0x10}, {0x1F, 0x10}, {0x20, 0x30}, {0x40, 0x50},
        {0x80, 0x90}, {0xA5, 0xB0}, {0xE0, 0xF0}, {0xFF, 0xF0},
    };
    for (const register_case &c : cases) {
        SCOPED_TRACE(testing::Message() << "CRTC 09h was " << int{c.before});
        // The index port chooses the register that the next write to the data port reaches, so
        // this order matters.
        port_out(pc::crtc_index_port, pc::crtc_maximum_scan_line);
        port_out(pc::crtc_data_port, c.before);
        stretch_rows();
        EXPECT_EQ(pc.crtc.registers[pc::crtc_maximum_scan_line], c.after);
    }
    // The set-up's own mode set leaves 41h there to keep.
    set_up_display();
    EXPECT_EQ(pc.crtc.registers[pc::crtc_maximum_scan_line], 0x50);
}

} // namespace
