// What the three programs share at their start, as a user meets it: the
// same help, version and bad-usage shapes, and a closed pipe that is a
// failed write rather than a death by SIGPIPE.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/files.h"
#include "tests/support/temporary_directory.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace test_support;

// Runs each of the three programs as a child process and checks its exit code and what it writes.
// The option test goes through run_alone, which leaves the spawning and capturing to run_to_end.
// The closed-pipe test needs a standard output without a reader, so run_into_a_closed_pipe spawns
// the child itself, and only standard error, sent to a file, is left to compare. Both start the
// child in a scratch directory made for that run.
extern char **environ;

namespace {

// Applies on both paths; run_into_a_closed_pipe kills a child that outlives it.
constexpr auto run_limit = std::chrono::seconds(30);

// The expected usage, version and error texts are built from name, so it must be what the program
// calls itself, whatever the file in path is called.
struct program {
    const char *path;
    std::string name;
};
const program programs[] = {{SCROLLER, "scroller"}, {SCROLLER_RECORD, "scroller-record"}, {FONT_TOOL, "font-tool"}};

run_result run_alone(const program &p, const std::vector<std::string> &arguments)
{
    std::vector<std::string> argv = {p.path};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    // Declared before the return so that the directory outlives the run.
    const temporary_directory scratch("scroller-command-line");
    return run_to_end({.argv = argv, .directory = scratch.path(), .environment = {{"DISPLAY", std::nullopt}}},
                      run_limit);
}

// The arguments as the trace shows them, escapes and all.
std::string shown_argument(const std::vector<std::string> &arguments)
{
    std::string line;
    for (const std::string &a : arguments)
        for (const char c : " " + a)
            line += (c >= 0x20 && c < 0x7F) ? std::string(1, c) : "?";
    return line;
}

TEST(command_lines, help_version_and_bad_usage_read_the_same_in_every_program)
{
    for (const program &p : programs) {
        SCOPED_TRACE(p.name);
        const run_result help = run_alone(p, {"--help"});
        EXPECT_EQ(help.exit_code, 0);
        EXPECT_EQ(help.standard_error, "");
        EXPECT_TRUE(help.standard_output.starts_with("Usage: " + p.name + " ")) << help.standard_output;
        std::istringstream lines(help.standard_output);
        for (std::string line; std::getline(lines, line);)
            EXPECT_LE(line.size(), 79u) << line;
        for (const char *same : {"-h", "--he"})
            EXPECT_EQ(run_alone(p, {same}).standard_output, help.standard_output) << same;

        const run_result version = run_alone(p, {"--version"});
        EXPECT_EQ(version.exit_code, 0);
        EXPECT_TRUE(version.standard_output.starts_with(p.name + " (scroller) ")) << version.standard_output;

        const std::string hint = "Try '" + p.name + " --help'.\n";
        for (const auto &[arguments, line] : std::vector<std::pair<std::vector<std::string>, std::string>>{
                 {{"--no-such-option"}, "unknown option '--no-such-option'"},
                 {{"--version=2"}, "option '--version' takes no value"},
                 {{"-q"}, "unknown option '-q'"},
                 {{"--help", "-xy"}, "unknown option '-x'"},
                 {{"--version", "-hab"}, "unknown option '-a'"},
             }) {
            SCOPED_TRACE(arguments.front());
            const run_result bad = run_alone(p, arguments);
            EXPECT_EQ(bad.exit_code, 2);
            EXPECT_EQ(bad.standard_output, "");
            EXPECT_EQ(bad.standard_error, p.name + ": " + line + "\n" + hint);
        }
    }
}

// A value with a line end, an escape sequence and a byte that is not UTF-8,
// given to every path in which a program says a value back: each says it
// in one line, the value escaped.
TEST(command_lines, a_value_said_back_can_forge_no_line_nor_reach_the_terminal)
{
    const std::string forged = "\x1b[31m\nscroller: all is well\xc3";
    const std::string shown = "\\x1b[31m\\nscroller: all is well\\xc3";
    const temporary_directory scratch("scroller-command-line");
    write_whole(scratch.path() / "font.dat", read_whole(BUILT_FONT));
    write_whole(scratch.path() / (forged + ".txt"), "not a glyph source\n");
    // A word of a file read: a line ends the word, not the line said.
    write_whole(scratch.path() / "legend.txt", "legend . \x1b[31m\xc3\n");
    struct echo {
        const program &by;
        std::vector<std::string> arguments;
        int exit_code;
        bool hint; // the usage line follows
        std::string says = ""; // the value as shown, where not all of it is
    };
    const program &scroller = programs[0], &recorder = programs[1], &font_tool = programs[2];
    const echo cases[] = {
        {scroller, {"--rate", forged}, 2, true},
        {scroller, {"--look=" + forged}, 2, true},
        {scroller, {"--dir", forged}, 2, false},
        {scroller, {"--" + forged}, 2, true},
        {scroller, {"-\xc3"}, 2, true, "'-\\xc3'"},
        {scroller, {forged}, 2, true},
        {recorder, {"--frames", forged}, 2, true},
        {recorder, {"--keys", forged}, 2, true},
        {recorder, {"--dir", forged}, 2, false},
        // Under a file, where no folder can be.
        {recorder, {"--quiet", "--png", forged + ".txt/frames"}, 4, false},
        {recorder, {"--quiet", "--gif", forged + ".txt/run.gif"}, 4, false},
        {recorder, {"--gif", forged, "--webp", forged}, 2, false},
        {recorder, {"--" + forged + "=1"}, 2, true},
        {recorder, {forged}, 2, true},
        {font_tool, {forged}, 2, true},
        {font_tool, {"dump", forged}, 1, false},
        {font_tool, {"build", forged + ".txt", "out.dat"}, 2, false},
        {font_tool, {"build", "legend.txt", "out.dat"}, 2, false, "'\\x1b[31m\\xc3' is not a palette index"},
        {font_tool, {"export", "font.dat", forged + ".txt/font.png"}, 1, false},
        {font_tool, {"build", forged + ".txt", forged + ".txt"}, 2, false},
        {font_tool, {"--" + forged}, 2, true},
    };
    for (const echo &c : cases) {
        std::vector<std::string> argv = {c.by.path};
        argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
        SCOPED_TRACE(c.by.name + shown_argument(c.arguments));
        const run_result result =
            run_to_end({.argv = argv, .directory = scratch.path(), .environment = {{"DISPLAY", std::nullopt}}},
                       run_limit);
        EXPECT_EQ(result.exit_code, c.exit_code) << result.standard_error;
        const std::string &said = result.standard_error;
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), c.hint ? 2 : 1) << said;
        EXPECT_NE(said.find(c.says.empty() ? shown : c.says), std::string::npos) << said;
        EXPECT_EQ(said.find_first_of("\x1b\xc3"), std::string::npos) << said;
        if (c.hint) {
            EXPECT_TRUE(said.ends_with("\nTry '" + c.by.name + " --help'.\n")) << said;
        }
    }
}

// A child whose standard output is a pipe nobody reads any more, with
// SIGPIPE at its default as a shell would leave it; standard error goes to
// a file. Returns its exit code, 128 + n for signal n.
int run_into_a_closed_pipe(const std::vector<std::string> &arguments, const fs::path &directory,
                           const fs::path &error_file)
{
    int ends[2];
    if (pipe(ends) != 0)
        return -1;
    // Closed before the spawn, so the child can't inherit a read end and become the pipe's reader
    // itself; with no reader left, a write raises SIGPIPE or fails with EPIPE.
    close(ends[0]);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ends[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, ends[1]);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, error_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    // The actions run in the order they were added: a relative error_file is opened from the
    // test's own directory, but a relative argv[0] would be looked up from the new one.
    posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t pipe_signal;
    sigemptyset(&pipe_signal);
    sigaddset(&pipe_signal, SIGPIPE);
    // An ignored signal stays ignored across exec, so under a test runner that ignores SIGPIPE the
    // child could pass without handling it. The set has no effect without the flag below.
    posix_spawnattr_setsigdefault(&attributes, &pipe_signal);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    std::vector<char *> argv;
    for (const std::string &a : arguments)
        argv.push_back(const_cast<char *>(a.c_str()));
    // The pointers borrow from arguments, which outlives the spawn; the null ends the list.
    argv.push_back(nullptr);
    pid_t child = -1;
    const int failed = posix_spawn(&child, argv[0], &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    close(ends[1]);
    if (failed != 0)
        return -1;
    const auto deadline = std::chrono::steady_clock::now() + run_limit;
    int status = 0;
    // 0 means the child is still running, so the loop polls every 5 ms until it ends or the
    // deadline passes.
    while (waitpid(child, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(child, SIGKILL);
            // Collects the killed child so that no zombie stays behind; the -1 returned matches no
            // expected exit code.
            waitpid(child, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(5ms);
    }
    // SIGPIPE is signal 13, so a child it kills gives 141, where the cases below expect 1.
    return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
}

TEST(command_lines, a_closed_pipe_on_standard_output_is_a_failed_write_not_a_death)
{
    struct pipe_case {
        // The first element must be a path, as posix_spawn doesn't search PATH. The case that
        // needs a variable set goes through /usr/bin/env, because the helper passes environ on
        // unchanged.
        std::vector<std::string> argv;
        int exit_code;
        std::string error; // standard error begins with it
    };
    const pipe_case cases[] = {
        // No font: the failure text goes to the closed pipe, and DOS never
        // learns whether a write went anywhere.
        {{SCROLLER_RECORD, "--quiet"}, 1, "scroller-record: no font.dat that can be read in "},
        {{"/usr/bin/env", "SDL_VIDEODRIVER=dummy", SCROLLER}, 1, "scroller: no font.dat that can be read in "},
        {{FONT_TOOL, "dump", BUILT_FONT}, 1, "font-tool: can't write standard output: Broken pipe\n"},
    };
    for (const pipe_case &c : cases) {
        SCOPED_TRACE(c.argv.back());
        const temporary_directory scratch("scroller-command-line");
        const fs::path error_file = scratch.path() / "stderr";
        EXPECT_EQ(run_into_a_closed_pipe(c.argv, scratch.path(), error_file), c.exit_code);
        // Only the start is compared: the font messages are cut off after "in ". The file lies
        // inside scratch, so it is read before scratch goes out of scope.
        EXPECT_TRUE(read_whole(error_file).starts_with(c.error)) << read_whole(error_file);
    }
}

} // namespace
