// Programs a test runs as a user would: standard input from /dev/null,
// standard output and error kept, waited for with a time limit, and never
// left behind. A child is killed with everything it started when the test is
// done with it, and when the test process dies.
#pragma once

#include <signal.h>
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace test_support {

// A variable to set, or with no value to remove.
using environment_change = std::pair<std::string, std::optional<std::string>>;

struct command {
    std::vector<std::string> argv = {};   // argv[0] is looked for in PATH unless it has a slash
    std::filesystem::path directory = {}; // where it runs; empty for the test's own
    std::vector<environment_change> environment = {};
    int inherited_fd = -1;                // when not -1, stays open across the exec
    int signal_when_test_dies = SIGKILL;
    bool measured = false;                // run through measured_run: usage() tells what it took
};

// What a measured child took, from its start to its end.
struct child_usage {
    std::chrono::milliseconds wall_time{};
    long peak_memory_kib = 0; // its largest resident set
};

class child_process {
public:
    child_process() = default;
    ~child_process();
    child_process(const child_process &) = delete;
    child_process &operator=(const child_process &) = delete;

    // Starts the command, first ending one still running. False, with the
    // reason in error(), when it can't be run at all.
    bool start(const command &what);
    const std::string &error() const { return error_; }

    bool running();
    // Its process id, while it runs.
    pid_t pid() const { return pid_; }
    // The exit code (128 + the signal, for one a signal ended), or nothing
    // if it is still running after `limit` or was never started.
    std::optional<int> wait_for_exit(std::chrono::milliseconds limit);
    // Once a measured child has ended.
    std::optional<child_usage> usage() const;
    // To the program alone, as a user's kill does.
    void signal(int number);
    // Kills it and whatever it started, at once.
    void stop();
    // Asks it to end with SIGTERM, and kills it if it hasn't within `grace`.
    void terminate(std::chrono::milliseconds grace);

    // Everything it has written so far; kept after it ends, until the next
    // start.
    std::string standard_output() const;
    std::string standard_error() const;

private:
    void close_captures();

    pid_t pid_ = -1;
    std::optional<int> exit_code_;
    int output_fd_ = -1;
    int error_fd_ = -1;
    int usage_fd_ = -1;
    std::string error_;
};

struct run_result {
    int exit_code = -1; // -1 when it didn't start or ran out of time
    std::string standard_output;
    std::string standard_error;
    std::optional<child_usage> usage; // for a measured command that ended
};

// Runs a command to its end. One that can't start, or is still running
// after `limit` (and is then killed), is a failure of the current test.
run_result run_to_end(const command &what, std::chrono::milliseconds limit);
// The same for a line of sh, run in `directory`.
run_result run_shell(const std::string &line, const std::filesystem::path &directory,
                     std::chrono::milliseconds limit);

// Whether `program` is found in PATH.
bool program_on_path(const std::string &program);

} // namespace test_support
