// A program run as a child process with its own directory, environment and
// output files, waited for with a time limit.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace test_support {

// Starts a program with fork and exec and follows it by its pid until it ends. The other methods
// rest on running, which asks waitpid without blocking and, once the child has ended, has record
// keep the exit code and clear pid_. Time limits use the monotonic clock, so setting the wall
// clock can't stretch or cut a wait.
inline double seconds_now()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec + now.tv_nsec * 1e-9;
}

// A variable to set, or with no value to remove.
using environment_change = std::pair<std::string, std::optional<std::string>>;

// Owns its child: destruction kills and collects one still running, and a copy would wait for the
// same pid twice.
class child_process {
public:
    child_process() = default;
    child_process(const child_process &) = delete;
    child_process &operator=(const child_process &) = delete;
    ~child_process() { stop(); }

    // Starts program in directory with stdout.txt and stderr.txt there.
    bool start(const std::string &program, const std::filesystem::path &directory,
               const std::vector<environment_change> &environment)
    {
        pid_ = fork();
        if (pid_ < 0)
            return false;
        if (pid_ == 0) {
            // From here a failure can reach the parent only as an exit code, 126 for the directory
            // or 127 for the exec; start has returned true by then. _exit skips the parent's exit
            // handlers and buffered output.
            if (chdir(directory.c_str()) != 0)
                _exit(126);
            for (const environment_change &change : environment) {
                if (change.second)
                    setenv(change.first.c_str(), change.second->c_str(), 1);
                else
                    unsetenv(change.first.c_str());
            }
            const int input = open("/dev/null", O_RDONLY);
            const int output = open("stdout.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
            const int errors = open("stderr.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(input, 0);
            dup2(output, 1);
            dup2(errors, 2);
            execl(program.c_str(), program.c_str(), static_cast<char *>(nullptr));
            _exit(127);
        }
        return true;
    }

    bool running()
    {
        if (pid_ <= 0)
            return false;
        int status;
        const pid_t done = waitpid(pid_, &status, WNOHANG);
        if (done == pid_)
            record(status);
        return done == 0;
    }

    // The exit code, or nothing if it is still running after `seconds`.
    std::optional<int> wait_for_exit(double seconds)
    {
        const double until = seconds_now() + seconds;
        while (running()) {
            if (seconds_now() > until)
                return std::nullopt;
            usleep(5'000);
        }
        // A child that was never started counts as ended and gives -1.
        return exit_code_;
    }

    void signal(int number)
    {
        // An ended child is collected here first, so the signal can't reach a later process that
        // reuses its pid.
        if (running())
            kill(pid_, number);
    }

    void stop()
    {
        if (running()) {
            kill(pid_, SIGKILL);
            int status;
            // This status is dropped: exit_code_ doesn't show a kill by stop.
            waitpid(pid_, &status, 0);
            pid_ = -1;
        }
    }

private:
    void record(int status)
    {
        // A child ended by SIGKILL, signal 9, is recorded as 137.
        exit_code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        pid_ = -1;
    }

    pid_t pid_ = -1;
    int exit_code_ = -1;
};

} // namespace test_support
