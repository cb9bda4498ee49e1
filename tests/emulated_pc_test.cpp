// The software PC, driven through the same operations the program uses.
#include <gtest/gtest.h>

#include "platform/emulated/dac_colours.h"
#include "platform/emulated/default_palettes.h"
#include "platform/emulated/machine.h"
#include "platform/pc.h"
#include "tests/fake_host.h"

namespace {

// Every test works on the one machine the_pc() returns, because the port and memory operations
// take no machine argument. Powering it on in SetUp() with a new host keeps one test's state out
// of the next. The member pc doesn't hide the namespace pc: before "::" only namespaces, types and
// templates are looked up.
class emulated_pc_test : public ::testing::Test {
protected:
    void SetUp() override { power_on(the_pc(), host); }

    // Leaves the CRTC index at the register read, so a test that relies on an earlier index has to
    // select it again.
    uint8_t read_crtc(uint8_t index)
    {
        port_out(pc::crtc_index_port, index);
        return port_in(pc::crtc_data_port);
    }

    fake_host host;
    emulated_pc &pc = the_pc();
};

TEST_F(emulated_pc_test, mode_set_clears_memory_and_loads_the_mode_defaults)
{
    struct mode_case {
        uint8_t mode;
        uint8_t maximum_scan_line;
        uint8_t entry_1[3];
    };
    const mode_case cases[] = {
        {pc::graphics_mode, 0x41, {0, 0, 42}},
        {pc::text_mode, 0x4F, {0, 0, 42}},
    };
    for (const mode_case &c : cases) {
        SCOPED_TRACE(c.mode);
        // Dirties the first and last of the 320 x 200 = 64000 pixels, and the red of DAC entry 1,
        // so that the checks below can't pass on values that were already right.
        frame_buffer_store(0, 7);
        frame_buffer_store(63999, 9);
        port_out(pc::dac_write_index_port, 1);
        port_out(pc::dac_data_port, 63);
        set_video_mode(c.mode);
        EXPECT_EQ(pc.video_mode, c.mode);
        EXPECT_EQ(pc.video_memory.bytes[0], 0);
        EXPECT_EQ(pc.video_memory.bytes[63999], 0);
        EXPECT_EQ(read_crtc(pc::crtc_maximum_scan_line), c.maximum_scan_line);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(pc.dac.entries[1][i], c.entry_1[i]);
    }
}

TEST_F(emulated_pc_test, mode_13h_palette_has_the_standard_landmarks)
{
    struct entry_case {
        int index;
        uint8_t red, green, blue;
    };
    // Both ends of the grey ramp (16 and 31), points on the colour wheels and the black tail from
    // 248. Entries 32, 104 and 176 are the same pure blue, 72 entries apart, at falling
    // brightness: 63, 28, 16.
    const entry_case cases[] = {
        {6, 42, 21, 0},  {15, 63, 63, 63}, {16, 0, 0, 0},    {31, 63, 63, 63}, {32, 0, 0, 63},
        {40, 63, 0, 0},  {48, 0, 63, 0},   {56, 31, 31, 63}, {80, 45, 45, 63}, {104, 0, 0, 28},
        {176, 0, 0, 16}, {247, 11, 12, 16}, {248, 0, 0, 0},  {255, 0, 0, 0},
    };
    for (const entry_case &c : cases) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(mode_13h_default_dac[c.index][0], c.red);
        EXPECT_EQ(mode_13h_default_dac[c.index][1], c.green);
        EXPECT_EQ(mode_13h_default_dac[c.index][2], c.blue);
    }
}

TEST_F(emulated_pc_test, mode_set_with_bit_7_keeps_memory_and_unknown_modes_change_nothing)
{
    set_video_mode(pc::graphics_mode);
    frame_buffer_store(100, 5);
    set_video_mode(pc::graphics_mode | pc::video_mode_no_clear);
    EXPECT_EQ(pc.video_memory.bytes[100], 5);
    // This request lacks the no-clear bit, so had it been carried out pixel 100 would now be 0.
    // The 5 still there shows that an unknown mode is ignored before memory is touched.
    set_video_mode(0x12);
    EXPECT_EQ(pc.video_mode, pc::graphics_mode);
    EXPECT_EQ(pc.video_memory.bytes[100], 5);
}

TEST_F(emulated_pc_test, dac_index_advances_after_every_third_byte_and_keeps_6_bits)
{
    port_out(pc::dac_write_index_port, 254);
    // Nine bytes from index 254 fill entries 254, 255 and then 0. The 0xFF lands in the blue of
    // 255 and loses its top two bits, giving 0x3F.
    const uint8_t bytes[] = {1, 2, 3, 4, 5, 0xFF, 7, 8, 9};
    for (uint8_t b : bytes)
        port_out(pc::dac_data_port, b);
    EXPECT_EQ(pc.dac.entries[254][0], 1);
    EXPECT_EQ(pc.dac.entries[254][2], 3);
    EXPECT_EQ(pc.dac.entries[255][0], 4);
    EXPECT_EQ(pc.dac.entries[255][2], 0x3F);
    EXPECT_EQ(pc.dac.entries[0][0], 7); // the index wraps
    EXPECT_EQ(pc.dac.entries[0][2], 9);

    // A new index restarts at red.
    port_out(pc::dac_data_port, 11);
    port_out(pc::dac_write_index_port, 10);
    port_out(pc::dac_data_port, 12);
    EXPECT_EQ(pc.dac.entries[1][0], 11);
    EXPECT_EQ(pc.dac.entries[10][0], 12);
}

TEST(dac_colours, each_component_widens_to_8_bits_evenly_from_black_to_full)
{
    // The top bits fill the bottom ones: 0 and 63 reach the ends, and each
    // step up is 4 or 5 of 8 bits.
    EXPECT_EQ(widen_dac_component(0), 0);
    EXPECT_EQ(widen_dac_component(63), 255);
    // 32 * 4 = 128, plus its top two bits, binary 10, makes 130.
    EXPECT_EQ(widen_dac_component(32), 130);
    // The step is 5 where those top two bits go up, at 16, 32 and 48, and 4 elsewhere.
    for (uint8_t value = 1; value < 64; ++value) {
        const int step = widen_dac_component(value) - widen_dac_component(value - 1);
        EXPECT_TRUE(step == 4 || step == 5) << int{value};
    }
}

TEST(dac_colours, the_table_gives_every_entry_its_colour)
{
    uint8_t entries[dac_entries][3];
    // The components of an entry lie 21 apart, as in 0, 21, 42 for entry 0, so swapped channels
    // would show.
    for (int i = 0; i < dac_entries; ++i)
        for (int c = 0; c < 3; ++c)
            entries[i][c] = static_cast<uint8_t>((i + 21 * c) % 64);
    rgb_colour colours[dac_entries];
    dac_colour_table(entries, colours);
    for (int i = 0; i < dac_entries; ++i) {
        const rgb_colour colour = {widen_dac_component(entries[i][0]), widen_dac_component(entries[i][1]),
                                   widen_dac_component(entries[i][2])};
        ASSERT_EQ(colours[i], colour) << i;
    }
}

TEST_F(emulated_pc_test, crtc_registers_keep_all_8_bits_and_the_index_stays)
{
    set_video_mode(pc::graphics_mode);
    port_out(pc::crtc_index_port, pc::crtc_maximum_scan_line);
    const uint8_t value = port_in(pc::crtc_data_port);
    // Changes the low bits and keeps the others, as a program sharing this register must: 0x41
    // from the mode set keeps 0x40, and with 0x10 gives 0x50. The index is written once for all
    // these accesses.
    port_out(pc::crtc_data_port, static_cast<uint8_t>((value & pc::maximum_scan_line_other_bits) | 0x10));
    EXPECT_EQ(port_in(pc::crtc_index_port), pc::crtc_maximum_scan_line);
    EXPECT_EQ(port_in(pc::crtc_data_port), 0x50);
    port_out(pc::crtc_data_port, 0xFF);
    EXPECT_EQ(read_crtc(pc::crtc_maximum_scan_line), 0xFF);
    EXPECT_EQ(read_crtc(0x08), 0x00); // neighbours untouched
    EXPECT_EQ(read_crtc(0x0A), 0x00);
    EXPECT_EQ(read_crtc(0x40), 0x00); // past the last register
}

TEST_F(emulated_pc_test, keyboard_word_is_the_two_bios_bytes)
{
    // The two bytes differ so that a swap would show: the first is the low half of the word, the
    // second the high half.
    set_keyboard_flags(pc, 0x0C, 0xA5);
    EXPECT_EQ(read_keyboard_flags(), 0xA50C);
    EXPECT_EQ(pc.bios_data.bytes[pc::keyboard_flags_offset], 0x0C);
    EXPECT_EQ(pc.bios_data.bytes[pc::keyboard_flags_2_offset], 0xA5);
}

TEST_F(emulated_pc_test, retrace_bit_is_seen_once_per_frame_boundary)
{
    // A host that never lets time pass: the bit stays clear.
    class frozen_host : public fake_host {
        void on_retrace_poll(emulated_pc &) override { ++retraces; }
    } frozen;
    power_on(pc, frozen);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(port_in(pc::input_status_1_port) & pc::vertical_retrace_bit, 0);
    EXPECT_EQ(frozen.retraces, 3);

    // Several boundaries passed at once still give one retrace.
    frame_clock_advance(pc.clock);
    frame_clock_advance(pc.clock);
    EXPECT_EQ(port_in(pc::input_status_1_port) & pc::vertical_retrace_bit, pc::vertical_retrace_bit);
    EXPECT_EQ(port_in(pc::input_status_1_port) & pc::vertical_retrace_bit, 0);

    // A host that advances the clock when polled gives one retrace per poll.
    power_on(pc, host);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(port_in(pc::input_status_1_port) & pc::vertical_retrace_bit, pc::vertical_retrace_bit);
    EXPECT_EQ(host.retraces, 5);
}

TEST_F(emulated_pc_test, word_moves_copy_forwards_word_by_word)
{
    struct move_case {
        const char *name;
        uint16_t destination, source, words;
        std::vector<uint8_t> expected; // bytes 0..7 afterwards
    };
    const move_case cases[] = {
        {"down by 4", 0, 4, 2, {4, 5, 6, 7, 4, 5, 6, 7}},
        {"apart", 0, 4, 1, {4, 5, 2, 3, 4, 5, 6, 7}},
        // Upwards and overlapping: each word reads one just written.
        {"up by 2", 2, 0, 3, {0, 1, 0, 1, 0, 1, 0, 1}},
    };
    for (const move_case &c : cases) {
        SCOPED_TRACE(c.name);
        for (uint8_t i = 0; i < 8; ++i)
            frame_buffer_store(i, i);
        frame_buffer_move_words(c.destination, c.source, c.words);
        EXPECT_EQ(std::vector<uint8_t>(pc.video_memory.bytes, pc.video_memory.bytes + 8), c.expected);
    }

    // The offset wraps inside the segment.
    frame_buffer_store(0xFFFF, 0xAB);
    frame_buffer_store(0x0000, 0xCD);
    frame_buffer_move_words(0x100, 0xFFFF, 1);
    EXPECT_EQ(pc.video_memory.bytes[0x100], 0xAB);
    EXPECT_EQ(pc.video_memory.bytes[0x101], 0xCD);
}

TEST_F(emulated_pc_test, dos_open_takes_plain_names_only_and_reads_from_the_start)
{
    host.files["font.dat"] = {1, 2, 3};
    // Present on the host, so its refusal below is due to the path in the name and not to a
    // missing file.
    host.files["sub/font.dat"] = {9};
    uint16_t handle = 0;
    const char *refused[] = {"missing", "sub/font.dat", "c:font.dat", "..", ""};
    for (const char *name : refused) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(open_file_for_reading(name, &handle));
    }
    ASSERT_TRUE(open_file_for_reading("font.dat", &handle));
    // DOS keeps handles 0 to 4 for its standard devices.
    EXPECT_GE(handle, 5);
    uint8_t buffer[8] = {0x20, 0x20, 0x20, 0x20};
    // Asking for 8 bytes of a 3-byte file succeeds. The rest of the buffer is left alone, which
    // the 0x20 at index 3 shows.
    EXPECT_TRUE(read_file(handle, buffer, 8));
    EXPECT_EQ(buffer[2], 3);
    EXPECT_EQ(buffer[3], 0x20);
    EXPECT_FALSE(read_file(99, buffer, 8));
}

TEST_F(emulated_pc_test, display_string_writes_up_to_the_dollar)
{
    display_string("a\n\r$b");
    // A string that is only the terminator adds nothing to the output.
    display_string("$");
    EXPECT_EQ(host.output, "a\n\r");
}

TEST_F(emulated_pc_test, terminate_ends_the_flow_and_dos_closes_files)
{
    host.files["x"] = {};
    // The program leaves its file open, so the one close counted below comes from termination
    // itself. The code given to terminate() comes back as the result of the run.
    const int code = run_to_termination(pc, [] {
        uint16_t handle;
        open_file_for_reading("x", &handle);
        terminate(42);
    });
    EXPECT_EQ(code, 42);
    EXPECT_EQ(host.closed, 1);
}

} // namespace
