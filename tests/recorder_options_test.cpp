// The recorder's option grammar: frame lists, key schedules, bad values.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "frontends/record/options.h"

namespace {

TEST(frame_list, parses_numbers_and_ranges_and_refuses_the_rest)
{
    frame_list list;
    std::string error;
    // ASSERT rather than EXPECT: the membership checks below say nothing about a list that didn't
    // parse.
    ASSERT_TRUE(parse_frame_list("1,16,500-510", list, error));
    // 499 and 511 lie just outside "500-510" and both of its ends lie inside, so a range includes
    // its first and last frame. 2 is out, so the comma between 1 and 16 joins two single frames
    // and spans nothing.
    const std::pair<uint64_t, bool> membership[] = {{1, true},   {2, false},   {16, true},
                                                    {499, false}, {500, true}, {510, true}, {511, false}};
    for (auto [frame, member] : membership)
        EXPECT_EQ(list.contains(frame), member) << frame;

    // The empty forms first: no list, no item, a range without an end.
    const char *bad[] = {"",    ",",  "1,",  ",1",   "1,,2", "-",  "1-",   "-4",   "1-,2",
                         "0",   "a",  "5-3", "1--2", "+3",   "1 ,2", "99999999999999999999"};
    // "0" is refused, so the lowest frame a list can name is 1, and "5-3" because a range may not
    // run backwards. The twenty nines are past the largest uint64_t, about 1.8e19, and have to be
    // refused rather than wrap to some smaller frame.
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
    // An item holds from its retrace until the next item's, so this gives four spans: 0 to 9, 10
    // to 19, 20 to 29, and 30 onwards.
    ASSERT_TRUE(parse_key_schedule("0:lshift+capslock,10:ctrl+alt,20:none,30:rshift+scrolllock+numlock+insert",
                                   schedule, error));
    // Left shift is bit 1 (0x02) and Caps Lock bit 6 (0x40) of the BIOS keyboard flags, together
    // 0x42. Below, Ctrl 0x04 and Alt 0x08 make 0x0C; right shift 0x01, Scroll Lock 0x10, Num Lock
    // 0x20 and Insert 0x80 make 0xB1.
    EXPECT_EQ(schedule.flags_after(0), 0x42);
    EXPECT_EQ(schedule.flags_after(9), 0x42);
    EXPECT_EQ(schedule.flags_after(10), 0x0C);
    EXPECT_EQ(schedule.flags_after(25), 0x00);
    // The last item has no end: what it sets at 30 still stands at 1000.
    EXPECT_EQ(schedule.flags_after(1000), 0xB1);

    // A second parse into the same object replaces the schedule. Had the old items stayed, retrace
    // 4 would still read 0x42; it reads 0, which is also the state before a schedule's first item.
    ASSERT_TRUE(parse_key_schedule("5:alt", schedule, error));
    EXPECT_EQ(schedule.flags_after(4), 0);
    EXPECT_EQ(schedule.flags_after(5), 0x08);

    // The empty forms first: no schedule, item, retrace, keys or key name.
    const char *bad[] = {"",        ",",         "0:ctrl,",      ",0:ctrl",      "0:ctrl,,5:alt", ":",
                         ":ctrl",   "0:",        "0:+",          "0:ctrl+",      "0:+ctrl",       "0:ctrl++alt",
                         "ctrl",    "0:shift",   "x:ctrl",       "5:ctrl,5:alt", "5:ctrl,3:alt",  "0:CTRL"};
    // Retraces must rise strictly, so both a repeated 5 and a 3 after a 5 are refused. Key names
    // are lower case only, and a shift has to say which side it is.
    for (const char *text : bad) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(parse_key_schedule(text, schedule, error));
    }
}

// Each row of the recorder's option table in each form a user may write
// it, and each way a command line can be wrong, parsed one after another in
// one process as the tests run them.
TEST(record_options, every_option_in_every_form)
{
    using check = std::function<void(const record_options &)>;
    // A row with an empty error expects acceptance, and its check then looks at the parsed
    // options. A refused row leaves the check null.
    struct options_case {
        std::vector<const char *> arguments;
        std::string error; // the one line; "" when the line is accepted
        check accepted = nullptr;
        bool whole = true; // false: error is how the line begins (the grammar's own words follow)
    };
    const auto directory_is = [](const char *d) { return [d](const record_options &o) { EXPECT_EQ(o.directory, d); }; };
    const check frames_1_and_16 = [](const record_options &o) {
        EXPECT_TRUE(o.frames.contains(1));
        EXPECT_FALSE(o.frames.contains(2));
        EXPECT_TRUE(o.frames.contains(16));
    };
    // Begins with the quote that closes the option's name, so a row writes "option '--dir" +
    // empty. A value that is there but empty gets this text; a value missing altogether gets the
    // shorter "needs a value".
    const std::string empty = "' needs a value, not an empty one";
    // A long option may be cut to any beginning that fits one name only: --fr is --frames and --fi
    // is --final-png, while --f fits both and is refused with the two names.
    const options_case cases[] = {
        {{"--dir", "/usr/share/scroller"}, "", directory_is("/usr/share/scroller")},
        {{"--dir=there"}, "", directory_is("there")},
        {{"--di", "there"}, "", directory_is("there")},
        {{"--dir"}, "option '--dir' needs a value"},
        {{"--dir", ""}, "option '--dir" + empty},
        {{"--dir="}, "option '--dir" + empty},
        {{"--png", "out"}, "", [](const record_options &o) { EXPECT_EQ(o.png_directory, "out"); }},
        {{"--png"}, "option '--png' needs a value"},
        {{"--png", ""}, "option '--png" + empty},
        {{"--frames", "1,16"}, "", frames_1_and_16},
        {{"--frames=1,16"}, "", frames_1_and_16},
        {{"--fr", "1,16"}, "", frames_1_and_16},
        {{"--frames", "0"}, "bad frame list item \"0\"", nullptr, false},
        {{"--frames"}, "option '--frames' needs a value"},
        {{"--frames", ""}, "option '--frames" + empty},
        {{"--frames="}, "option '--frames" + empty},
        {{"--frames", ","}, "bad frame list item \"\"", nullptr, false},
        {{"--f", "1"}, "option '--f' is ambiguous: --frames or --final-png"},
        {{"--final-png", "end.png"}, "", [](const record_options &o) { EXPECT_EQ(o.final_png, "end.png"); }},
        {{"--fi=end.png"}, "", [](const record_options &o) { EXPECT_EQ(o.final_png, "end.png"); }},
        {{"--final-png"}, "option '--final-png' needs a value"},
        {{"--final-png="}, "option '--final-png" + empty},
        {{"--gif", "run.gif"}, "", [](const record_options &o) { EXPECT_EQ(o.gif, "run.gif"); }},
        {{"--gif", "-"}, "", [](const record_options &o) { EXPECT_EQ(o.gif, "-"); }},
        {{"--gif", ""}, "option '--gif" + empty},
        {{"--webp", "run.webp"}, "", [](const record_options &o) { EXPECT_EQ(o.webp, "run.webp"); }},
        {{"--w=run.webp"}, "", [](const record_options &o) { EXPECT_EQ(o.webp, "run.webp"); }},
        {{"--webp"}, "option '--webp' needs a value"},
        {{"--webp", ""}, "option '--webp" + empty},
        {{"--keys", "0:ctrl+alt"}, "", [](const record_options &o) { EXPECT_EQ(o.keys.flags_after(0), 0x0C); }},
        {{"--keys=5:alt"}, "", [](const record_options &o) { EXPECT_EQ(o.keys.flags_after(5), 0x08); }},
        {{"--keys", "0:meta"}, "bad key schedule item \"0:meta\"", nullptr, false},
        {{"--keys"}, "option '--keys' needs a value"},
        {{"--keys", ""}, "option '--keys" + empty},
        {{"--keys="}, "option '--keys" + empty},
        {{"--keys", "0:"}, "bad key schedule item \"0:\"", nullptr, false},
        {{"--quiet"}, "", [](const record_options &o) { EXPECT_TRUE(o.quiet); }},
        {{"--q"}, "", [](const record_options &o) { EXPECT_TRUE(o.quiet); }},
        {{"--quiet=yes"}, "option '--quiet' takes no value"},
        {{"--help"}, "", [](const record_options &o) { EXPECT_TRUE(o.help); }},
        {{"-h"}, "", [](const record_options &o) { EXPECT_TRUE(o.help); }},
        {{"--version"}, "", [](const record_options &o) { EXPECT_TRUE(o.version); }},
        {{"--v"}, "", [](const record_options &o) { EXPECT_TRUE(o.version); }},
        {{"--version=1"}, "option '--version' takes no value"},
        {{"--png", "out", "--frames", "1-3", "--quiet", "--gif=a.gif"}, "",
         [](const record_options &o) {
             EXPECT_EQ(o.png_directory, "out");
             EXPECT_TRUE(o.frames.contains(3));
             EXPECT_FALSE(o.frames.contains(4));
             EXPECT_TRUE(o.quiet);
             EXPECT_EQ(o.gif, "a.gif");
             // An option not given keeps its default, even among several that were.
             EXPECT_FALSE(o.help);
         }},
        {{"--"}, "", [](const record_options &o) { EXPECT_TRUE(o.operands.empty()); }},
        {{"--bogus"}, "unknown option '--bogus'"},
        {{"--bogus=1"}, "unknown option '--bogus'"},
        {{"-x"}, "unknown option '-x'"},
        // Inside a cluster, after a long option.
        {{"--quiet", "-xy"}, "unknown option '-x'"},
        {{"--png=out", "-hx"}, "unknown option '-x'"},
        {{"font.dat", "--quiet", "-q"}, "unknown option '-q'"},
        {{"font.dat"}, "unexpected argument 'font.dat'"},
        {{"--quiet", "--", "--gif"}, "unexpected argument '--gif'"},
    };
    for (const options_case &c : cases) {
        std::string line;
        // Built anew for each row, because getopt may reorder the pointers in argv; the table's
        // own rows stay as written.
        std::vector<char *> argv{const_cast<char *>("scroller-record")};
        for (const char *a : c.arguments) {
            argv.push_back(const_cast<char *>(a));
            line += std::string(" ") + a;
        }
        SCOPED_TRACE(line);
        // argv ends in a null pointer, as main's does, and the count passed below leaves it out:
        // for {"--dir"} the vector holds three pointers and argc is 2.
        argv.push_back(nullptr);
        // Fresh for each row, so no option or message of an earlier row can satisfy a later one.
        // Only getopt's own state, which is global to the process, carries over.
        record_options options;
        std::string error;
        const bool accepted = parse_record_options(static_cast<int>(argv.size() - 1), argv.data(), options, error);
        EXPECT_EQ(accepted, c.error.empty());
        // For an accepted row this also demands that error stayed empty. With whole false only the
        // beginning is compared, and an error shorter than expected simply differs.
        EXPECT_EQ(c.whole ? error : error.substr(0, c.error.size()), c.error);
        // The second condition matters when a row that should be refused is accepted: calling an
        // empty std::function would throw, and the mismatch is already reported above.
        if (accepted && c.accepted)
            c.accepted(options);
    }
}

// A parse that stops inside a cluster leaves getopt halfway through that
// word; the next parse, of another command line, starts afresh.
TEST(record_options, a_parse_after_one_that_failed_inside_a_cluster_reads_its_own_words)
{
    // Takes the words by value, since it puts the program's name in front of them.
    const auto parse = [](std::vector<const char *> arguments, record_options &options, std::string &error) {
        arguments.insert(arguments.begin(), "scroller-record");
        std::vector<char *> argv;
        for (const char *a : arguments)
            argv.push_back(const_cast<char *>(a));
        argv.push_back(nullptr);
        return parse_record_options(static_cast<int>(argv.size() - 1), argv.data(), options, error);
    };
    record_options failed;
    std::string error;
    // Stops at x with "yz" of the same word still unread, the state the next parse must not
    // inherit.
    ASSERT_FALSE(parse({"--quiet", "-xyz"}, failed, error));
    EXPECT_EQ(error, "unknown option '-x'");

    record_options options;
    // The message of the failed parse is still in the string; cleared, the check for "" below
    // speaks of the second parse alone.
    error.clear();
    EXPECT_TRUE(parse({"--gif", "run.gif"}, options, error)) << error;
    EXPECT_EQ(error, "");
    EXPECT_EQ(options.gif, "run.gif");
    // The failed command line had --quiet, so this would be true if anything of it were read
    // again.
    EXPECT_FALSE(options.quiet);
    // Here h is a known letter and q is not: the error names the letter at fault, not the whole
    // word "-hq".
    EXPECT_FALSE(parse({"-hq"}, options, error));
    EXPECT_EQ(error, "unknown option '-q'");
}

} // namespace
