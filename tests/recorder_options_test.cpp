// The recorder's option grammar: frame lists, key schedules, bad values.
#include <gtest/gtest.h>

#include "frontends/record/options.h"

namespace {

TEST(frame_list, parses_numbers_and_ranges_and_refuses_the_rest)
{
    frame_list list;
    std::string error;
    ASSERT_TRUE(parse_frame_list("1,16,500-510", list, error));
    const std::pair<uint64_t, bool> membership[] = {{1, true},   {2, false},   {16, true},
                                                    {499, false}, {500, true}, {510, true}, {511, false}};
    for (auto [frame, member] : membership)
        EXPECT_EQ(list.contains(frame), member) << frame;

    const char *bad[] = {"", "0", "a", "1,", ",1", "5-3", "1-", "-4", "1--2", "+3", "1 ,2", "99999999999999999999"};
    for (const char *text : bad) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(parse_frame_list(text, list, error));
        EXPECT_NE(error, "");
    }
}

TEST(key_schedule, sets_the_bios_bits_from_each_retrace_on)
{
    key_schedule schedule;
    std::string error;
    ASSERT_TRUE(parse_key_schedule("0:lshift+capslock,10:ctrl+alt,20:none,30:rshift+scrolllock+numlock+insert",
                                   schedule, error));
    EXPECT_EQ(schedule.flags_after(0), 0x42);
    EXPECT_EQ(schedule.flags_after(9), 0x42);
    EXPECT_EQ(schedule.flags_after(10), 0x0C);
    EXPECT_EQ(schedule.flags_after(25), 0x00);
    EXPECT_EQ(schedule.flags_after(1000), 0xB1);

    ASSERT_TRUE(parse_key_schedule("5:alt", schedule, error));
    EXPECT_EQ(schedule.flags_after(4), 0);
    EXPECT_EQ(schedule.flags_after(5), 0x08);

    const char *bad[] = {"", "ctrl", "0:", "0:shift", "0:ctrl+", "x:ctrl", "5:ctrl,5:alt", "5:ctrl,3:alt", "0:CTRL"};
    for (const char *text : bad) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(parse_key_schedule(text, schedule, error));
    }
}

TEST(record_options, unknown_or_incomplete_options_are_errors)
{
    struct options_case {
        std::vector<const char *> arguments;
        bool ok;
    };
    const options_case cases[] = {
        {{"--png", "out", "--frames", "1-3", "--quiet"}, true},
        {{"--keys", "0:ctrl+alt", "--final-png", "end.png"}, true},
        {{"--help"}, true},
        {{"--version"}, true},
        {{"--dir", "/usr/share/scroller", "--gif", "run.gif"}, true},
        {{"--dir"}, false},
        {{"--png"}, false},
        {{"--png", ""}, false},
        {{"--frames", "0"}, false},
        {{"--bogus"}, false},
        {{"font.dat"}, false},
    };
    for (const options_case &c : cases) {
        std::vector<char *> argv{const_cast<char *>("scroller-record")};
        for (const char *a : c.arguments)
            argv.push_back(const_cast<char *>(a));
        record_options options;
        std::string error;
        EXPECT_EQ(parse_record_options(static_cast<int>(argv.size()), argv.data(), options, error), c.ok)
            << c.arguments.front();
    }
}

} // namespace
