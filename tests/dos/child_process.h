// A program started by a test, with its output in a file, and ended by the
// test if it is still running when the test is done with it.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

// Variables to set (or replace) in the child's environment.
using environment_changes = std::map<std::string, std::string>;

class child_process {
public:
    // Starts argv[0], searched for in PATH, with standard input from
    // /dev/null and standard output and error appended to `output`.
    // `inherited_fd`, when not -1, stays open across the exec.
    child_process(const std::vector<std::string> &argv, const environment_changes &environment,
                  const std::filesystem::path &output, int inherited_fd = -1);
    ~child_process();
    child_process(const child_process &) = delete;
    child_process &operator=(const child_process &) = delete;

    // True once the child has ended, waiting for it at most `timeout`.
    bool wait_for_exit(std::chrono::milliseconds timeout);
    bool running();
    // The exit code, or nothing if the child was killed by a signal.
    std::optional<int> exit_code() const;
    void kill_now();

private:
    pid_t pid = -1;
    std::optional<int> status;
};

// Runs a command to its end and returns what it printed; nothing when it
// failed or outlived `timeout`.
std::optional<std::string> run_to_end(const std::vector<std::string> &argv, const environment_changes &environment,
                                      const std::filesystem::path &scratch_file, std::chrono::milliseconds timeout);

// Whether `program` is found in PATH.
bool program_in_path(const std::string &program);
