// scroller-record as a user runs it: a subprocess in a directory of its own.
#include <gtest/gtest.h>

#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "scroller/frame_loop.h"
#include "shell/font_loader.h"
#include "tests/support/child_process.h"
#include "tests/support/files.h"
#include "tests/support/png_picture.h"
#include "tests/support/random_bytes.h"
#include "tests/support/temporary_directory.h"

namespace fs = std::filesystem;
using namespace test_support;

namespace {

// Far more than a whole run with every frame written takes.
constexpr auto run_limit = std::chrono::minutes(2);

// Gives each test an empty directory in which the recorder runs as a subprocess. Tests with a
// table call fresh_directory for each case too, so that no case sees another's files. The members
// are public because the case functions, which lie outside the class, set up files through them.
class recorder_run : public ::testing::Test {
public:
    void SetUp() override { fresh_directory(); }

    void fresh_directory()
    {
        // The directory member is just a copy of the path, so it has to be taken again whenever
        // the scratch directory is replaced.
        scratch.reset();
        scratch.emplace("scroller-e2e");
        directory = scratch->path();
    }

    run_result run(const std::string &arguments)
    {
        // The program's path is quoted against spaces, while the arguments go to the shell as they
        // are: that is how a test can pass an empty value as --dir ''.
        return run_shell("'" SCROLLER_RECORD "' " + arguments, directory, run_limit);
    }

    void write_font(size_t size) { write_whole(directory / "font.dat", random_bytes(size, 11)); }

    std::optional<temporary_directory> scratch;
    fs::path directory;
};

// The scroller's own message, compared byte for byte on standard output, with the line feed before
// the carriage return.
const std::string failure_text = " SHIT ! \n\r";
const std::string full_run = std::to_string(full_run_retraces) + " retraces";

std::string frame_file_name(int frame)
{
    // The number is padded to five digits: 78 gives frame-00078.png.
    char name[32];
    snprintf(name, sizeof name, "frame-%05d.png", frame);
    return name;
}

TEST_F(recorder_run, font_files_good_and_bad)
{
    // Each case puts the directory in some state with make; output must match exactly, while
    // summary need only occur somewhere in standard error.
    struct font_case {
        const char *name;
        std::function<void(recorder_run &)> make;
        int exit_code;
        std::string output;
        std::string summary;
    };
    // Failing to open or read the font ends the run with code 1, before any retrace where the
    // summary counts them. A file that can be read is enough for a full run whatever its size,
    // even with no bytes at all.
    const font_case cases[] = {
        {"missing", [](recorder_run &) {}, 1, failure_text, "0 retraces, mode 03h, return code 1"},
        {"a directory", [](recorder_run &r) { fs::create_directory(r.directory / "font.dat"); }, 1, failure_text,
         "0 retraces, mode 03h, return code 1"},
        {"dangling link", [](recorder_run &r) { fs::create_symlink("nowhere", r.directory / "font.dat"); }, 1,
         failure_text, "return code 1"},
        // A regular file that opens but fails every read, even for root: the
        // recorder's own memory from address 0, which is never mapped.
        {"reads fail after the open",
         [](recorder_run &r) { fs::create_symlink("/proc/self/mem", r.directory / "font.dat"); }, 1, failure_text,
         "0 retraces, mode 03h, return code 1"},
        {"empty", [](recorder_run &r) { r.write_font(0); }, 0, "", full_run + ", mode 03h, return code 0"},
        {"short", [](recorder_run &r) { r.write_font(1000); }, 0, "", full_run},
        {"exact", [](recorder_run &r) { r.write_font(font_file_size); }, 0, "", full_run},
        {"long", [](recorder_run &r) { r.write_font(100000); }, 0, "", full_run},
        {"upper-case name", [](recorder_run &r) {
             // The rename leaves FONT.DAT as the only font there, so on a case-sensitive file
             // system the run succeeds just when the lookup ignores case.
             r.write_font(font_file_size);
             fs::rename(r.directory / "font.dat", r.directory / "FONT.DAT");
         }, 0, "", full_run},
    };
    for (const font_case &c : cases) {
        SCOPED_TRACE(c.name);
        fresh_directory();
        c.make(*this);
        const run_result result = run("");
        EXPECT_EQ(result.exit_code, c.exit_code);
        EXPECT_EQ(result.standard_output, c.output);
        EXPECT_NE(result.standard_error.find(c.summary), std::string::npos) << result.standard_error;
        // The font failure says on standard error where the font was looked
        // for and how to name another folder; a good run doesn't.
        const std::string hint = "scroller-record: no font.dat that can be read in '" +
                                 fs::canonical(directory).string() + "'; name the folder that holds it with --dir\n";
        // Comparing the two conditions checks both directions at once: the hint must be there when
        // the code is 1 and must be absent when it is 0. The path in it is the canonical one, with
        // symbolic links resolved.
        EXPECT_EQ(result.standard_error.find(hint) != std::string::npos, c.exit_code == 1) << result.standard_error;
    }
}

// --dir is the DOS current directory: the program's files come from there
// (never from the process's own), output paths stay where the recorder runs.
TEST_F(recorder_run, dir_is_where_the_program_finds_its_font)
{
    // The exit code tells three outcomes apart: 0 for a font found, 1 for a scroller that ran and
    // found none, and 2 for a --dir that was refused before anything ran.
    struct dir_case {
        const char *name;
        std::function<void(const fs::path &)> make; // the directory --dir names
        int exit_code;
        std::string output;
    };
    const auto font_named = [](const char *name) {
        // The name is captured by value because the returned function is called after font_named
        // has ended.
        return [name](const fs::path &there) {
            fs::create_directory(there);
            write_whole(there / name, random_bytes(font_file_size, 5));
        };
    };
    const dir_case cases[] = {
        {"font there", font_named("font.dat"), 0, ""},
        {"upper-case name there", font_named("FONT.DAT"), 0, ""},
        {"no font there", [](const fs::path &there) { fs::create_directory(there); }, 1, failure_text},
        {"missing", [](const fs::path &) {}, 2, ""},
        {"a regular file", [](const fs::path &there) { write_whole(there, "x"); }, 2, ""},
        {"a FIFO", [](const fs::path &there) { ASSERT_EQ(mkfifo(there.c_str(), 0600), 0); }, 2, ""},
    };
    for (const dir_case &c : cases) {
        SCOPED_TRACE(c.name);
        fresh_directory();
        write_font(font_file_size); // in the process's directory, which must not count
        // A second temporary directory keeps the --dir folder apart from the one the process runs
        // in, so a file found or written in the wrong place shows up.
        temporary_directory other("scroller-dir");
        const fs::path there = other.path() / "there";
        c.make(there);
        const run_result result = run("--dir '" + there.string() + "' --final-png end.png --quiet");
        EXPECT_EQ(result.exit_code, c.exit_code) << result.standard_error;
        EXPECT_EQ(result.standard_output, c.output);
        // The final picture is written even when the font was missing, since the scroller did run;
        // a refused --dir leaves none. Its relative path counts from the process's directory,
        // which the next check confirms from the other side.
        EXPECT_EQ(fs::exists(directory / "end.png"), c.exit_code != 2);
        EXPECT_FALSE(fs::exists(there / "end.png"));
        if (c.exit_code == 2) {
            EXPECT_NE(result.standard_error.find("scroller-record: can't use "), std::string::npos)
                << result.standard_error;
        }
        if (c.exit_code == 1) {
            // With --quiet the hint is all there is on standard error, hence a comparison of the
            // whole text where the test above searches.
            EXPECT_EQ(result.standard_error, "scroller-record: no font.dat that can be read in '" + there.string() +
                                                 "'; name the folder that holds it with --dir\n");
        }
    }
}

TEST_F(recorder_run, unreadable_font_fails_like_a_missing_one)
{
    // Root passes permission checks, so the font below would still open and the test would mean
    // nothing.
    if (geteuid() == 0)
        GTEST_SKIP() << "root reads files whatever their permissions";
    write_font(font_file_size);
    fs::permissions(directory / "font.dat", fs::perms::none);
    const run_result result = run("--quiet");
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(result.standard_output, failure_text);
}

TEST_F(recorder_run, arguments_are_the_recorders_own)
{
    write_font(font_file_size);
    const run_result help = run("--help");
    EXPECT_EQ(help.exit_code, 0);
    for (const char *option : {"--png DIR", "--gif FILE"})
        EXPECT_NE(help.standard_output.find(option), std::string::npos) << option;
    const run_result version = run("--version");
    EXPECT_EQ(version.exit_code, 0);
    EXPECT_TRUE(version.standard_output.starts_with("scroller-record (scroller) ")) << version.standard_output;

    // A bad command line: one line that says what is wrong, the hint, exit
    // 2, and nothing run.
    struct usage_case {
        const char *arguments;
        std::string error;
    };
    // The list covers the ways an option can go wrong: a value that is absent, empty, malformed or
    // not wanted, a name that is unknown or fits two options, and arguments left over. After --
    // even --quiet is such a leftover.
    const usage_case bad[] = {
        {"font.dat", "unexpected argument 'font.dat'"},
        {"--frames", "option '--frames' needs a value"},
        {"--frames 2-1", "bad frame list item \"2-1\""},
        {"--frames= --quiet", "option '--frames' needs a value, not an empty one"},
        {"--keys 0:meta", "bad key schedule item \"0:meta\""},
        {"--nope", "unknown option '--nope'"},
        {"--dir", "option '--dir' needs a value"},
        {"--dir ''", "option '--dir' needs a value, not an empty one"},
        {"--f 1", "option '--f' is ambiguous: --frames or --final-png"},
        {"--quiet=1", "option '--quiet' takes no value"},
        {"-- --quiet", "unexpected argument '--quiet'"},
    };
    for (const usage_case &c : bad) {
        SCOPED_TRACE(c.arguments);
        const run_result result = run(c.arguments);
        EXPECT_EQ(result.exit_code, 2);
        EXPECT_EQ(result.standard_output, "");
        EXPECT_TRUE(result.standard_error.starts_with("scroller-record: " + c.error)) << result.standard_error;
        EXPECT_TRUE(result.standard_error.ends_with("\nTry 'scroller-record --help'.\n")) << result.standard_error;
        // Two newlines mean exactly one line for the error and one for the hint.
        EXPECT_EQ(std::count(result.standard_error.begin(), result.standard_error.end(), '\n'), 2)
            << result.standard_error;
    }

    // The forms GNU programs take: a value after =, a prefix, -- at the end.
    const run_result forms = run("--frames=1,16 --fin=end.png --k 0:ctrl+alt --png=frames --");
    EXPECT_EQ(forms.exit_code, 0) << forms.standard_error;
    EXPECT_EQ(sorted_file_names(directory), (std::vector<std::string>{"end.png", "font.dat", "frames"}));
    EXPECT_EQ(sorted_file_names(directory / "frames"), std::vector<std::string>{"frame-00001.png"});
}

TEST_F(recorder_run, png_frames_show_the_band_on_stretched_rows)
{
    // Glyph pixels all index 1: the band is palette entry 1, (40, 0, 0).
    write_whole(directory / "font.dat", std::string(font_file_size, '\x01'));
    const std::string last = frame_file_name(full_run_retraces);
    // The last range runs 64 frames past the end of the run; the frames that don't come about are
    // no error and leave no files, so three are expected.
    const run_result result = run("--png frames --frames 1,78," + std::to_string(full_run_retraces) + "-" +
                                  std::to_string(full_run_retraces + 64) + " --final-png end.png");
    ASSERT_EQ(result.exit_code, 0) << result.standard_error;

    EXPECT_EQ(sorted_file_names(directory / "frames"),
              (std::vector<std::string>{"frame-00001.png", "frame-00078.png", last}));

    // 40 widened from 6 to 8 bits: 160 from the shift up, with the top two bits, 2, filled in
    // below, gives 162.
    const uint8_t red = (40 << 2) | (40 >> 4);
    struct pixel_case {
        std::string frame;
        int x, scan_line;
        uint8_t red;
    };
    const pixel_case cases[] = {
        {"frame-00001.png", 319, 68, red},  {"frame-00001.png", 311, 200, 0}, // only pass 1 drawn so far
        {"frame-00001.png", 316, 67, 0},    {"frame-00001.png", 316, 339, red},
        {"frame-00001.png", 316, 340, 0},   {"frame-00078.png", 0, 68, 0},     // pass 1 not yet at the left edge
        {"frame-00078.png", 4, 68, red},    {last, 0, 150, red},
        {last, 160, 399, 0},
    };
    for (const pixel_case &c : cases) {
        SCOPED_TRACE(std::string(c.frame) + " " + std::to_string(c.x) + "," + std::to_string(c.scan_line));
        // A picture that can't be read becomes an empty one, which the size checks below report as
        // a failure of this case.
        const rgb_image picture = read_png(directory / "frames" / c.frame).value_or(rgb_image{});
        ASSERT_EQ(picture.width, 320);
        ASSERT_EQ(picture.height, 400);
        const size_t at = (static_cast<size_t>(c.scan_line) * 320 + c.x) * 3;
        EXPECT_EQ(picture.pixels[at], c.red);
        EXPECT_EQ(picture.pixels[at + 1], 0);
        EXPECT_EQ(picture.pixels[at + 2], 0);
    }

    // The run ends in text mode 03h, whose 80 by 25 cells of 9 by 16 pixels make 720 by 400. Each
    // component must be 0, so the screen is left black.
    const rgb_image end = read_png(directory / "end.png").value_or(rgb_image{});
    EXPECT_EQ(end.width, 720);
    EXPECT_EQ(end.height, 400);
    EXPECT_EQ(std::count(end.pixels.begin(), end.pixels.end(), 0), static_cast<long>(end.pixels.size()));
}

TEST_F(recorder_run, ctrl_and_alt_from_the_start_stop_after_one_retrace)
{
    write_font(font_file_size);
    const run_result result = run("--keys 0:ctrl+alt");
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_NE(result.standard_error.find("1 retraces, mode 03h, return code 0"), std::string::npos)
        << result.standard_error;

    // The first two items each lack one of the two keys, and the last names both at retrace 100.
    // The empty standard error shows that --quiet drops the summary checked above.
    const run_result later = run("--keys 0:ctrl,50:alt+lshift,100:ctrl+alt --quiet");
    EXPECT_EQ(later.exit_code, 0);
    EXPECT_EQ(later.standard_error, "");
}

TEST_F(recorder_run, an_unwritable_output_is_an_error_not_a_success)
{
    write_font(font_file_size);
    write_whole(directory / "blocker", "x");
    // A regular file stands where the frame directory should go, and the second run names a folder
    // that doesn't exist. Both give 4, apart from the 1 of a bad font and the 2 of a bad command
    // line.
    EXPECT_EQ(run("--png blocker").exit_code, 4);
    EXPECT_EQ(run("--final-png missing-dir/end.png").exit_code, 4);
}

} // namespace
