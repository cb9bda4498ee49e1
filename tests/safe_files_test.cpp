// What the programs do to the files around them when an output can't be
// written, an input is no plain file, or a run is interrupted: each run as a
// user would start it, in a directory of its own, with a time limit, then the
// directory looked at whole. Device nodes are copies made with mknod in that
// directory, never the real ones.
#include <gtest/gtest.h>

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "scroller/frame_loop.h"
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

// Far more than a whole recorded run takes: a run past it has hung.
constexpr auto run_limit = std::chrono::minutes(1);

const std::string record = "'" SCROLLER_RECORD "' ";
const std::string font_tool = "'" FONT_TOOL "' ";
const std::string window = "'" SCROLLER "' ";
const std::string failure_text = " SHIT ! \n\r";
const std::string full_run = std::to_string(full_run_retraces) + " retraces, mode 03h, return code 0";
// The line after the font failure, up to the folder it names.
const std::string font_hint = "no font.dat that can be read in '";

// For runs on an endless input: should a fault have a program read it
// whole, it fails at once instead of taking the machine's memory.
// AddressSanitizer reserves more address space than any such bound allows.
#ifdef __SANITIZE_ADDRESS__
const std::string memory_bound;
#else
const std::string memory_bound = "ulimit -v 1000000; ";
#endif

// What stands at a name, as lstat sees it.
std::string kind_of(const fs::path &path)
{
    struct stat status;
    if (lstat(path.c_str(), &status) != 0)
        return "nothing";
    const std::string numbers = std::to_string(major(status.st_rdev)) + "," + std::to_string(minor(status.st_rdev));
    switch (status.st_mode & S_IFMT) {
    case S_IFREG: return "file";
    case S_IFDIR: return "directory";
    case S_IFIFO: return "fifo";
    case S_IFLNK: return "link";
    case S_IFCHR: return "char " + numbers;
    default: return "other";
    }
}

// Every entry of the directory, and what it is.
std::map<std::string, std::string> directory_state(const fs::path &directory)
{
    std::map<std::string, std::string> state;
    for (const std::string &name : sorted_file_names(directory))
        state[name] = kind_of(directory / name);
    return state;
}

void make_fifo(const fs::path &path)
{
    ASSERT_EQ(mkfifo(path.c_str(), 0666), 0) << path;
}

// A copy of a character device of the memory driver: 1,3 null, 1,5 zero,
// 1,7 full.
void make_device_copy(const fs::path &path, unsigned minor_number)
{
    ASSERT_EQ(mknod(path.c_str(), S_IFCHR | 0666, makedev(1, minor_number)), 0) << path << ": " << strerror(errno);
}

std::string good_font()
{
    return read_whole(BUILT_FONT);
}

// The built font with colour-map entry 31, which the glyphs use, changed to
// a colour the program doesn't have: a Targa that doesn't decode, of the
// size the program reads.
std::string font_with_a_foreign_colour()
{
    std::string font = good_font();
    const size_t entry = 18 + 31 * 3;
    font[entry] = 1;
    font[entry + 1] = 2;
    font[entry + 2] = 3;
    return font;
}

struct file_case {
    const char *name;
    std::function<void(const fs::path &)> make; // the directory before
    std::string command;                        // a line of sh, run in it
    int exit_code;
    std::string standard_output;
    std::string error_text; // standard error holds it; "" for none at all
    std::map<std::string, std::string> after; // every entry afterwards
    std::function<void(const fs::path &)> also = nullptr;
};

void run_case(const file_case &c)
{
    SCOPED_TRACE(c.name);
    const temporary_directory scratch("scroller-safe-files");
    const fs::path &directory = scratch.path();
    ASSERT_NO_FATAL_FAILURE(c.make(directory));
    const run_result result = run_shell(c.command, directory, run_limit);
    EXPECT_EQ(result.exit_code, c.exit_code) << result.standard_error;
    EXPECT_EQ(result.standard_output, c.standard_output);
    if (c.error_text.empty())
        EXPECT_EQ(result.standard_error, "");
    else
        EXPECT_NE(result.standard_error.find(c.error_text), std::string::npos) << result.standard_error;
    EXPECT_EQ(directory_state(directory), c.after);
    if (c.also)
        c.also(directory);
}

auto with_font(std::function<void(const fs::path &)> more = nullptr)
{
    return [more](const fs::path &directory) {
        write_whole(directory / "font.dat", good_font());
        if (more)
            more(directory);
    };
}

const std::string old_png = "an older picture, kept";

// That a file is there still, as it was.
auto kept(const char *name, const std::string &bytes)
{
    return [=](const fs::path &directory) {
        if (fs::exists(directory / name)) {
            EXPECT_EQ(read_whole(directory / name), bytes);
        }
    };
}

mode_t permissions_of(const fs::path &path)
{
    struct stat status;
    return stat(path.c_str(), &status) == 0 ? status.st_mode & 07777 : 0;
}

// An old file of odd permissions, which a replacement keeps.
auto old_file(const char *name, const std::string &bytes, mode_t permissions = 0604)
{
    return [=](const fs::path &directory) {
        write_whole(directory / name, bytes);
        ASSERT_EQ(chmod((directory / name).c_str(), permissions), 0);
    };
}

// The longest name the file system takes, with room for nothing more.
std::string longest_name(const std::string &ending)
{
    return std::string(255 - ending.size(), 'n') + ending;
}

// A line of sh that runs `command` with its standard output a pipe whose
// reader has already gone, and ends with its exit code.
std::string into_a_closed_pipe(const std::string &command)
{
    return "{ sleep 1; " + command + "; echo $? >code; } | true; read code <code; rm code; exit $code";
}

TEST(safe_files, outputs_inputs_and_exit_codes)
{
    const std::string good_dump = [] {
        const temporary_directory scratch("scroller-safe-files");
        return run_shell(font_tool + "dump '" BUILT_FONT "'", scratch.path(), run_limit).standard_output;
    }();
    ASSERT_NE(good_dump, "");

    const file_case cases[] = {
        // Outputs: refused when not a regular file, the old file kept when
        // a write fails, nothing left half written.
        {"--final-png on a FIFO", with_font([](const fs::path &d) { make_fifo(d / "out.png"); }),
         record + "--quiet --final-png out.png", 4, "", "can't write out.png: it exists and is not a regular file",
         {{"font.dat", "file"}, {"out.png", "fifo"}}},
        // The file size limit is a failed write, not the end of the program.
        {"--final-png over a PNG, the write failing", with_font(old_file("keep.png", old_png)),
         "ulimit -f 1; " + record + "--quiet --final-png keep.png", 4, "", "can't write keep.png: File too large",
         {{"font.dat", "file"}, {"keep.png", "file"}}, kept("keep.png", old_png)},
        {"--gif over a GIF, the write failing", with_font(old_file("keep.gif", "an older GIF, kept")),
         "ulimit -f 100; " + record + "--quiet --gif keep.gif", 4, "", "can't write keep.gif: File too large",
         {{"font.dat", "file"}, {"keep.gif", "file"}}, kept("keep.gif", "an older GIF, kept")},
        {"--final-png over a PNG", with_font(old_file("keep.png", old_png)), record + "--quiet --final-png keep.png",
         0, "", "", {{"font.dat", "file"}, {"keep.png", "file"}},
         [](const fs::path &d) {
             EXPECT_EQ(read_png(d / "keep.png").value_or(rgb_image{}).width, 720);
             EXPECT_EQ(permissions_of(d / "keep.png"), 0604u);
         }},
        {"--final-png, a new file", with_font(), "umask 027; " + record + "--quiet --final-png new.png", 0, "", "",
         {{"font.dat", "file"}, {"new.png", "file"}},
         [](const fs::path &d) { EXPECT_EQ(permissions_of(d / "new.png"), 0640u); }},
        {"--final-png with the longest name", with_font(), record + "--quiet --final-png " + longest_name(".png"), 0,
         "", "", {{"font.dat", "file"}, {longest_name(".png"), "file"}}},
        // What the program writes to standard output is lost, as on DOS;
        // the outputs are not left half written.
        {"--gif and --webp with no font, standard output a closed pipe", [](const fs::path &) {},
         into_a_closed_pipe(record + "--gif a.gif --webp b.webp"), 1, "", "no GIF or WebP written", {}},
        {"--png frame on a FIFO", with_font([](const fs::path &d) {
             fs::create_directory(d / "frames");
             make_fifo(d / "frames" / "frame-00003.png");
         }),
         record + "--quiet --png frames --frames 1-5", 4, "", "can't write frames/frame-00003.png: it exists",
         {{"font.dat", "file"}, {"frames", "directory"}},
         [](const fs::path &d) {
             EXPECT_EQ(directory_state(d / "frames"),
                       (std::map<std::string, std::string>{
                           {"frame-00001.png", "file"}, {"frame-00002.png", "file"}, {"frame-00003.png", "fifo"}}));
         }},
        {"--png frame, the write failing", with_font([](const fs::path &d) { fs::create_directory(d / "frames"); }),
         "ulimit -f 1; " + record + "--quiet --png frames", 4, "", "File too large",
         {{"font.dat", "file"}, {"frames", "directory"}},
         [](const fs::path &d) { EXPECT_EQ(sorted_file_names(d / "frames"), std::vector<std::string>{}); }},
        // --png's folder is made with the folders above it, as mkdir -p
        // makes them, through links to folders and nothing else; where a
        // part can't be made, the ones made before it go again.
        {"--png in folders not there yet", with_font(), record + "--quiet --png a//b/c/ --frames 2", 0, "", "",
         {{"font.dat", "file"}, {"a", "directory"}},
         [](const fs::path &d) {
             EXPECT_EQ(sorted_file_names(d / "a" / "b" / "c"), std::vector<std::string>{"frame-00002.png"});
         }},
        {"--png through a link to a folder", with_font([](const fs::path &d) {
             fs::create_directory(d / "there");
             fs::create_symlink("there", d / "a");
         }),
         record + "--quiet --png a/b --frames 2", 0, "", "",
         {{"font.dat", "file"}, {"a", "link"}, {"there", "directory"}},
         [](const fs::path &d) {
             EXPECT_EQ(sorted_file_names(d / "there" / "b"), std::vector<std::string>{"frame-00002.png"});
         }},
        {"--png under a FIFO", with_font([](const fs::path &d) { make_fifo(d / "a"); }),
         record + "--quiet --png a/b", 4, "", "scroller-record: a is not a directory\n",
         {{"font.dat", "file"}, {"a", "fifo"}}},
        {"--png under a link to nothing", with_font([](const fs::path &d) { fs::create_symlink("nowhere", d / "a"); }),
         record + "--quiet --png a/b", 4, "", "scroller-record: a is not a directory\n",
         {{"font.dat", "file"}, {"a", "link"}}},
        {"--png under a name too long", with_font(), record + "--quiet --png a/b/" + longest_name("n") + "n/c", 4, "",
         "File name too long", {{"font.dat", "file"}}},
        {"font-tool build on a FIFO", [](const fs::path &d) { make_fifo(d / "font.dat"); },
         font_tool + "build '" GLYPH_SOURCE "' font.dat", 1, "", "can't write font.dat: it exists and is not",
         {{"font.dat", "fifo"}}},
        {"font-tool build over a font, the write failing", old_file("font.dat", "an older font, kept"),
         "ulimit -f 1; " + font_tool + "build '" GLYPH_SOURCE "' font.dat", 1, "",
         "can't write font.dat: File too large", {{"font.dat", "file"}}, kept("font.dat", "an older font, kept")},
        {"font-tool build with the longest name", [](const fs::path &) {},
         font_tool + "build '" GLYPH_SOURCE "' " + longest_name(".dat"), 0, "", "",
         {{longest_name(".dat"), "file"}}},
        {"font-tool dump into a closed pipe", [](const fs::path &) {},
         into_a_closed_pipe(font_tool + "dump '" BUILT_FONT "'"), 1, "",
         "font-tool: can't write standard output: Broken pipe", {}},

        // Inputs: a font.dat that is no plain file is the font failure, at
        // once; a link to a good one is followed.
        {"font.dat a FIFO", [](const fs::path &d) { make_fifo(d / "font.dat"); }, record, 1, failure_text,
         "0 retraces, mode 03h, return code 1", {{"font.dat", "fifo"}}},
        {"font.dat a FIFO, in the window", [](const fs::path &d) { make_fifo(d / "font.dat"); },
         "SDL_VIDEODRIVER=dummy " + window, 1, failure_text, "scroller: " + font_hint, {{"font.dat", "fifo"}}},
        {"font.dat a link to a good font",
         [](const fs::path &d) {
             write_whole(d / "fonts.tga", good_font());
             fs::create_symlink("fonts.tga", d / "font.dat");
         },
         record, 0, "", full_run, {{"font.dat", "link"}, {"fonts.tga", "file"}}},
        {"font.dat a link to a FIFO",
         [](const fs::path &d) {
             make_fifo(d / "pipe");
             fs::create_symlink("pipe", d / "font.dat");
         },
         record + "--quiet", 1, failure_text, "scroller-record: " + font_hint, {{"font.dat", "link"}, {"pipe", "fifo"}}},
        // Two names that match font.dat but for case: the first in byte
        // order, whichever the directory lists first.
        {"FONT.DAT good, Font.Dat a directory",
         [](const fs::path &d) {
             write_whole(d / "FONT.DAT", good_font());
             fs::create_directory(d / "Font.Dat");
         },
         record, 0, "", full_run, {{"FONT.DAT", "file"}, {"Font.Dat", "directory"}}},
        {"FONT.DAT a directory, Font.Dat good",
         [](const fs::path &d) {
             fs::create_directory(d / "FONT.DAT");
             write_whole(d / "Font.Dat", good_font());
         },
         record, 1, failure_text, "0 retraces, mode 03h, return code 1",
         {{"FONT.DAT", "directory"}, {"Font.Dat", "file"}}},

        // Exit codes: the program's failure stays its own.
        {"--gif with no font", [](const fs::path &) {}, record + "--gif a.gif", 1, failure_text,
         "no GIF written: the program ended with return code 1", {}},

        // Outputs that would write over one another, or over the font the
        // program reads, are a usage error before anything is written: one
        // file however its path is spelled, the font however DOS finds it.
        {"--gif and --webp on one name", with_font(), record + "--gif x --webp x", 2, "",
         "scroller-record: --gif 'x' and --webp 'x' name one file\n", {{"font.dat", "file"}}},
        {"--gif and --final-png as x and ./x", with_font(), record + "--gif x --final-png ./x", 2, "",
         "--final-png './x' and --gif 'x' name one file", {{"font.dat", "file"}}},
        {"--webp and --final-png on a file and a link to it",
         with_font([](const fs::path &d) {
             write_whole(d / "keep.png", old_png);
             fs::create_symlink("keep.png", d / "link.png");
         }),
         record + "--webp keep.png --final-png link.png", 2, "",
         "--final-png 'link.png' and --webp 'keep.png' name one file",
         {{"font.dat", "file"}, {"keep.png", "file"}, {"link.png", "link"}}, kept("keep.png", old_png)},
        {"--png and --gif on one name, through ..", with_font([](const fs::path &d) { fs::create_directory(d / "d"); }),
         record + "--png out --gif d/../out", 2, "", "--png 'out' and --gif 'd/../out' name one file",
         {{"d", "directory"}, {"font.dat", "file"}}},
        {"--gif on a frame --png writes", with_font(), record + "--png . --frames 1-5 --gif ./frame-00003.png", 2,
         "", "--gif './frame-00003.png' names a frame that --png writes", {{"font.dat", "file"}}},
        {"--final-png on a frame --png doesn't write",
         with_font([](const fs::path &d) { fs::create_directory(d / "frames"); }),
         record + "--quiet --png frames --frames 2 --final-png frames/frame-00001.png", 0, "", "",
         {{"font.dat", "file"}, {"frames", "directory"}},
         [](const fs::path &d) {
             EXPECT_EQ(sorted_file_names(d / "frames"),
                       (std::vector<std::string>{"frame-00001.png", "frame-00002.png"}));
             EXPECT_EQ(read_png(d / "frames" / "frame-00001.png").value_or(rgb_image{}).width, 720);
         }},
        {"--gif on the font", with_font(), record + "--gif font.dat", 2, "",
         "scroller-record: --gif 'font.dat' names the program's font, font.dat in '.'\n", {{"font.dat", "file"}},
         [](const fs::path &d) { EXPECT_EQ(read_whole(d / "font.dat"), good_font()); }},
        {"--final-png on the font's name in other case", with_font(), record + "--final-png FONT.DAT", 2, "",
         "--final-png 'FONT.DAT' names the program's font", {{"font.dat", "file"}}},
        {"--webp on font.dat where DOS finds Font.Dat",
         [](const fs::path &d) { write_whole(d / "Font.Dat", good_font()); }, record + "--webp font.dat", 2, "",
         "--webp 'font.dat' names the program's font", {{"Font.Dat", "file"}}},
        {"--gif on font.dat with no font yet", [](const fs::path &) {}, record + "--gif font.dat", 2, "",
         "--gif 'font.dat' names the program's font", {}},
        {"--gif on the --dir folder's font, spelled another way",
         [](const fs::path &d) {
             fs::create_directory(d / "fonts");
             write_whole(d / "fonts" / "FONT.DAT", good_font());
         },
         record + "--dir fonts --gif ./fonts/../fonts/FONT.DAT", 2, "",
         "--gif './fonts/../fonts/FONT.DAT' names the program's font, font.dat in 'fonts'",
         {{"fonts", "directory"}}},
        {"--final-png on a link to the --dir folder's font",
         [](const fs::path &d) {
             fs::create_directory(d / "fonts");
             write_whole(d / "fonts" / "font.dat", good_font());
             fs::create_symlink("fonts/font.dat", d / "mine.dat");
         },
         record + "--dir fonts --final-png mine.dat", 2, "", "--final-png 'mine.dat' names the program's font",
         {{"fonts", "directory"}, {"mine.dat", "link"}}},
        {"--final-png on font.dat outside the --dir folder",
         [](const fs::path &d) {
             fs::create_directory(d / "fonts");
             write_whole(d / "fonts" / "font.dat", good_font());
         },
         record + "--quiet --dir fonts --final-png font.dat", 0, "", "", {{"font.dat", "file"}, {"fonts", "directory"}},
         [](const fs::path &d) { EXPECT_EQ(read_png(d / "font.dat").value_or(rgb_image{}).width, 720); }},
        {"font-tool build over its source",
         [](const fs::path &d) { write_whole(d / "glyphs.txt", read_whole(GLYPH_SOURCE)); },
         font_tool + "build glyphs.txt ./glyphs.txt", 2, "",
         "font-tool: './glyphs.txt' names the file that build reads\n", {{"glyphs.txt", "file"}},
         [](const fs::path &d) { EXPECT_EQ(read_whole(d / "glyphs.txt"), read_whole(GLYPH_SOURCE)); }},
        {"font-tool export over its font", with_font(), font_tool + "export font.dat font.dat", 2, "",
         "'font.dat' names the file that export reads", {{"font.dat", "file"}}},

        // font-tool reads no more than a font or a glyph source may hold.
        {"font-tool dump of a 2 GB file",
         [](const fs::path &d) {
             write_whole(d / "big", "");
             fs::resize_file(d / "big", uintmax_t{2} << 30);
         },
         font_tool + "dump big", 2, "", "font-tool: big: larger than the",
         {{"big", "file"}}},
        {"font-tool dump of an endless pipe", [](const fs::path &) {}, memory_bound + "yes | " + font_tool + "dump /dev/stdin", 2,
         "", "font-tool: /dev/stdin: larger than the", {}},
        {"font-tool build from an endless pipe", [](const fs::path &) {},
         memory_bound + "yes | " + font_tool + "build /dev/stdin out.dat", 2, "", "larger than the", {}},
        {"font-tool dump of a FIFO with no writer", [](const fs::path &d) { make_fifo(d / "pipe"); },
         font_tool + "dump pipe", 2, "", "(it has 0)", {{"pipe", "fifo"}}},
        {"font-tool dump of a Targa-headed font of the program's size whose colours don't decode",
         [](const fs::path &d) { write_whole(d / "odd.dat", font_with_a_foreign_colour()); },
         font_tool + "dump odd.dat", 0, good_dump, "", {{"odd.dat", "file"}}},
        {"font-tool dump of a run-length Targa header over the font's bytes",
         [](const fs::path &d) {
             std::string font = good_font();
             font[1] = 0;  // no colour map
             font[2] = 10; // run-length encoded true colour
             font[16] = 24;
             write_whole(d / "odd.dat", font);
         },
         font_tool + "dump odd.dat", 0, good_dump, "", {{"odd.dat", "file"}}},
    };
    for (const file_case &c : cases)
        run_case(c);
}

TEST(safe_files, device_copies_are_refused_and_left_as_they_are)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "making device nodes needs root";
    {
        const temporary_directory probe("scroller-safe-files");
        const fs::path null = probe.path() / "null";
        if (mknod(null.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0)
            GTEST_SKIP() << "mknod is not allowed here: " << strerror(errno);
        // A file system mounted nodev has device nodes that can't be opened.
        const int opened = open(null.c_str(), O_RDONLY);
        if (opened < 0)
            GTEST_SKIP() << "device nodes can't be opened in " << probe.path().parent_path() << ": "
                         << strerror(errno);
        close(opened);
    }
    const file_case cases[] = {
        {"--final-png on a full device", with_font([](const fs::path &d) { make_device_copy(d / "myfull", 7); }),
         record + "--quiet --final-png myfull", 4, "", "can't write myfull: it exists and is not a regular file",
         {{"font.dat", "file"}, {"myfull", "char 1,7"}}},
        {"--gif on a null device", with_font([](const fs::path &d) { make_device_copy(d / "null", 3); }),
         record + "--quiet --gif null", 4, "", "can't write null: it exists and is not a regular file",
         {{"font.dat", "file"}, {"null", "char 1,3"}}},
        {"font-tool build on a null device", [](const fs::path &d) { make_device_copy(d / "out", 3); },
         font_tool + "build '" GLYPH_SOURCE "' out", 1, "", "can't write out: it exists and is not",
         {{"out", "char 1,3"}}},
        {"font.dat a zero device", [](const fs::path &d) { make_device_copy(d / "font.dat", 5); }, record + "--quiet",
         1, failure_text, font_hint, {{"font.dat", "char 1,5"}}},
        {"font-tool dump of a zero device", [](const fs::path &d) { make_device_copy(d / "zero", 5); },
         memory_bound + font_tool + "dump zero", 2, "", "font-tool: zero: larger than the", {{"zero", "char 1,5"}}},
        {"font-tool build from a zero device", [](const fs::path &d) { make_device_copy(d / "zero", 5); },
         memory_bound + font_tool + "build zero out.dat", 2, "", "font-tool: zero: larger than the", {{"zero", "char 1,5"}}},
    };
    for (const file_case &c : cases)
        run_case(c);
}

TEST(safe_files, an_interrupted_recording_leaves_only_whole_files)
{
    // SIGQUIT's core dump would be a file in the directory, and is not what
    // is tested.
    const rlimit no_core{0, 0};
    ASSERT_EQ(setrlimit(RLIMIT_CORE, &no_core), 0);
    for (const int number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
        SCOPED_TRACE(strsignal(number));
        const temporary_directory scratch("scroller-safe-files");
        const fs::path &directory = scratch.path();
        write_whole(directory / "font.dat", good_font());
        child_process recorder;
        ASSERT_TRUE(recorder.start(
            {.argv = {SCROLLER_RECORD, "--quiet", "--gif", "run.gif", "--webp", "run.webp", "--png", "frames",
                      "--final-png", "end.png"},
             .directory = directory}))
            << recorder.error();
        // Well into the run, with frames written and the GIF and the WebP
        // under way.
        const fs::path tenth = directory / "frames" / "frame-00010.png";
        while (!fs::exists(tenth) && recorder.running())
            std::this_thread::sleep_for(5ms);
        recorder.signal(number);
        EXPECT_EQ(recorder.wait_for_exit(run_limit), 128 + number) << recorder.standard_error();

        EXPECT_EQ(directory_state(directory),
                  (std::map<std::string, std::string>{{"font.dat", "file"}, {"frames", "directory"}}));
        const std::vector<std::string> frames = sorted_file_names(directory / "frames");
        ASSERT_GE(frames.size(), 10u);
        for (size_t i = 0; i < frames.size(); ++i) {
            char expected[32];
            snprintf(expected, sizeof expected, "frame-%05zu.png", i + 1);
            ASSERT_EQ(frames[i], expected);
        }
        EXPECT_TRUE(read_png(directory / "frames" / frames.back())) << frames.back() << " is whole";
    }
}

TEST(safe_files, a_window_whose_x_connection_is_closed_exits_with_5)
{
    const std::string missing = missing_x_tools();
    if (!missing.empty())
        GTEST_SKIP() << missing;
    x_session x;
    std::string why_not;
    if (!x.start(why_not))
        GTEST_SKIP() << why_not;
    const temporary_directory scratch("scroller-safe-files");
    write_whole(scratch.path() / "font.dat", good_font());
    child_process program;
    ASSERT_TRUE(program.start({.argv = {SCROLLER}, .directory = scratch.path(), .environment = {{"DISPLAY", x.name()}}}))
        << program.error();
    const std::optional<x_window> found = x.wait_for_window("scroller", 10s);
    ASSERT_TRUE(found) << program.standard_error();
    // As `xdotool windowkill` does: the server closes the program's
    // connection.
    const run_result kill = run_to_end(
        {.argv = {"xdotool", "windowkill", std::to_string(*found)}, .environment = {{"DISPLAY", x.name()}}}, 10s);
    ASSERT_EQ(kill.exit_code, 0) << kill.standard_error;
    EXPECT_EQ(program.wait_for_exit(run_limit), 5);
    EXPECT_EQ(program.standard_error(), "scroller: lost the window: the connection to the X server ended\n");
    EXPECT_EQ(program.standard_output(), "");
}

} // namespace
