/*
 * Runs a program in a forked child whose output goes to unnamed files, so it can write without a
 * reader and its text can be read later. start() prepares files and strings, forks, and learns
 * through a pipe whether the exec failed. After that, running() notices and reaps an ended child,
 * and wait_for_exit(), signal() and stop() go through it. A positive pid_ means a child not yet
 * reaped; reaping sets it back to -1. run_to_end() wraps one whole run and turns trouble into a
 * test failure.
 */
#include "tests/support/child_process.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <sstream>
#include <thread>

extern char **environ;

namespace test_support {

namespace {

// What the child sends back through a close-on-exec pipe when it fails
// before its program runs; an exec that works closes the pipe empty.
struct start_failure {
    int step; // an index into failed_steps
    int error;
};
// Each phrase stands between "can't " and argv[0], and its position must match the step number
// given to fail_in_child(). Step 3 for a program named foo gives "can't run foo: " and the
// system's reason.
constexpr const char *failed_steps[] = {"enter the directory of", "redirect the input and output of",
                                        "keep the descriptor for", "run"};

// Variables named in changes are left out of the copy, then those with a value are added, so a
// name never appears with both its old and new value. PATH=/bin and HOME=/root, with HOME removed
// and LANG set to C, give PATH=/bin and LANG=C.
std::vector<std::string> changed_environment(const std::vector<environment_change> &changes)
{
    std::vector<std::string> result;
    for (char **entry = environ; *entry != nullptr; ++entry) {
        const std::string variable = *entry;
        const std::string name = variable.substr(0, variable.find('='));
        bool changed = false;
        for (const environment_change &change : changes)
            changed = changed || change.first == name;
        if (!changed)
            result.push_back(variable);
    }
    for (const auto &[name, value] : changes)
        if (value)
            result.push_back(name + "=" + *value);
    return result;
}

// The pointers lead into the strings themselves, so that vector must outlive the result and stay
// unchanged. The null at the end is where exec stops reading.
std::vector<char *> c_strings(std::vector<std::string> &strings)
{
    std::vector<char *> result;
    for (std::string &s : strings)
        result.push_back(s.data());
    result.push_back(nullptr);
    return result;
}

// A file with no name, so nothing is left on disk whatever happens.
int unnamed_file()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "child-output-XXXXXX").string();
    const int fd = mkostemp(pattern.data(), O_CLOEXEC);
    if (fd >= 0)
        unlink(pattern.c_str());
    return fd;
}

// After the fork both processes share one file position, so a plain read() here would move the
// place where the child writes next. pread() with its own offset leaves it alone, which lets this
// run while the child is still writing.
std::string read_from_start(int fd)
{
    std::string bytes;
    char buffer[65536];
    for (off_t at = 0;;) {
        const ssize_t got = pread(fd, buffer, sizeof buffer, at);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return bytes;
        bytes.append(buffer, static_cast<size_t>(got));
        at += got;
    }
}

// errno is copied before write() can change it. _exit() skips the exit handlers and the unflushed
// stdio buffers that the fork copied from the test.
[[noreturn]] void fail_in_child(int report, int step)
{
    const start_failure failure{step, errno};
    [[maybe_unused]] const ssize_t ignored = write(report, &failure, sizeof failure);
    _exit(127);
}

// As a shell reports it.
int exit_code_of(int status)
{
    // An exit with 3 gives 3; an end by SIGKILL, which is 9, gives 128 + 9 = 137.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::string joined(const std::vector<std::string> &argv)
{
    std::string text;
    for (const std::string &argument : argv)
        text += (text.empty() ? "" : " ") + argument;
    return text;
}

} // namespace

child_process::~child_process()
{
    stop();
    close_captures();
}

// With each descriptor set to -1 a second call does nothing, and a closed number is never read
// after the system has given it to another file.
void child_process::close_captures()
{
    for (int *fd : {&output_fd_, &error_fd_, &usage_fd_}) {
        if (*fd >= 0)
            close(*fd);
        *fd = -1;
    }
}

bool child_process::start(const command &what)
{
    stop();
    close_captures();
    pid_ = -1;
    exit_code_.reset();
    error_.clear();
    if (what.argv.empty()) {
        error_ = "nothing to run";
        return false;
    }

    // Everything the child needs is made here: between fork and exec it
    // only makes system calls.
    output_fd_ = unnamed_file();
    error_fd_ = unnamed_file();
    if (what.measured)
        usage_fd_ = unnamed_file();
    std::vector<std::string> arguments = what.argv;
    // The command becomes measured_run, the number of the usage file, then the original argv. The
    // number means the same file in the child, because fork() copies descriptors under their own
    // numbers.
    if (what.measured)
        arguments.insert(arguments.begin(), {SCROLLER_MEASURED_RUN, std::to_string(usage_fd_)});
    std::vector<std::string> variables = changed_environment(what.environment);
    const std::vector<char *> c_arguments = c_strings(arguments);
    const std::vector<char *> c_variables = c_strings(variables);
    const std::string directory = what.directory.string();
    int report[2];
    // pipe2() comes last in the condition, so on this path there is no pipe to close.
    if (output_fd_ < 0 || error_fd_ < 0 || (what.measured && usage_fd_ < 0) || pipe2(report, O_CLOEXEC) != 0) {
        error_ = std::string("can't prepare to run ") + what.argv[0] + ": " + strerror(errno);
        close_captures();
        return false;
    }

    const pid_t parent = getpid();
    pid_ = fork();
    if (pid_ < 0) {
        error_ = std::string("can't fork for ") + what.argv[0] + ": " + strerror(errno);
        close(report[0]);
        close(report[1]);
        close_captures();
        return false;
    }
    if (pid_ == 0) {
        // A group of its own, so that stop() reaches what it starts.
        setpgid(0, 0);
        // The signal comes only for a parent that dies after this call. If the test died between
        // the fork and here, getppid() no longer matches the pid taken before the fork, and the
        // child leaves by itself.
        prctl(PR_SET_PDEATHSIG, what.signal_when_test_dies);
        if (getppid() != parent)
            _exit(127);
        if (!directory.empty() && chdir(directory.c_str()) != 0)
            fail_in_child(report[1], 0);
        const int input = open("/dev/null", O_RDONLY);
        if (input < 0 || dup2(input, 0) < 0 || dup2(output_fd_, 1) < 0 || dup2(error_fd_, 2) < 0)
            fail_in_child(report[1], 1);
        // open() returns the lowest free number, so input can itself be 0, 1 or 2 if the test had
        // one closed; closing it then would undo the redirection.
        if (input > 2)
            close(input);
        // Zero clears close-on-exec in the child's own descriptor table, so the test's copy keeps
        // its flag.
        if (what.inherited_fd >= 0 && fcntl(what.inherited_fd, F_SETFD, 0) != 0)
            fail_in_child(report[1], 2);
        if (usage_fd_ >= 0 && fcntl(usage_fd_, F_SETFD, 0) != 0)
            fail_in_child(report[1], 2);
        // Returns only on failure. The program is looked for in the PATH of the test, not in the
        // PATH of the variables passed here.
        execvpe(c_arguments[0], c_arguments.data(), c_variables.data());
        fail_in_child(report[1], 3);
    }
    // stop() signals the group, so the group has to exist before start() returns. Once the child
    // has run its program this call fails, but by then the child has made the group itself.
    setpgid(pid_, pid_); // whichever of the two runs first
    // While the test holds the writing end open the pipe can't reach its end, and the read below
    // would wait forever after a successful exec.
    close(report[1]);
    start_failure failure{};
    ssize_t got;
    do
        got = read(report[0], &failure, sizeof failure);
    while (got < 0 && errno == EINTR);
    close(report[0]);
    // A full record means the program never ran, so the child is reaped here and leaves no exit
    // code. A measured command execs measured_run first, so a missing target shows up later as
    // exit code 127 instead.
    if (got == static_cast<ssize_t>(sizeof failure)) {
        int status;
        waitpid(pid_, &status, 0);
        pid_ = -1;
        error_ = std::string("can't ") + failed_steps[failure.step] + " " + what.argv[0] + ": " +
                 strerror(failure.error);
        return false;
    }
    return true;
}

// The first call after the child ends also reaps it and stores the exit code. Later calls return
// at once and never touch the pid, which the system may have reused.
bool child_process::running()
{
    if (pid_ <= 0)
        return false;
    int status;
    pid_t done;
    do
        done = waitpid(pid_, &status, WNOHANG);
    while (done < 0 && errno == EINTR);
    if (done == 0)
        return true;
    if (done == pid_)
        exit_code_ = exit_code_of(status);
    pid_ = -1;
    return false;
}

// The child is checked before the deadline, so a limit of zero still notices one that has ended.
// Asking again later gives the same stored code.
std::optional<int> child_process::wait_for_exit(std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (running()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return exit_code_;
}

void child_process::signal(int number)
{
    if (running())
        kill(pid_, number);
}

void child_process::stop()
{
    if (!running())
        return;
    // A negative pid addresses the whole group made in start(). The wait below collects just the
    // child itself.
    kill(-pid_, SIGKILL);
    int status;
    pid_t done;
    do
        done = waitpid(pid_, &status, 0);
    while (done < 0 && errno == EINTR);
    if (done == pid_)
        exit_code_ = exit_code_of(status);
    pid_ = -1;
}

// With nothing started, wait_for_exit() gives nothing and stop() returns at once, so this needs no
// check beforehand.
void child_process::terminate(std::chrono::milliseconds grace)
{
    signal(SIGTERM);
    if (!wait_for_exit(grace))
        stop();
}

// Until measured_run has written its line, sscanf() finds fewer than two numbers and the result is
// nothing. "1250 20480" gives 1250 ms and 20480 KiB.
std::optional<child_usage> child_process::usage() const
{
    long long milliseconds = 0;
    long kib = 0;
    if (usage_fd_ < 0 || sscanf(read_from_start(usage_fd_).c_str(), "%lld %ld", &milliseconds, &kib) != 2)
        return std::nullopt;
    return child_usage{std::chrono::milliseconds(milliseconds), kib};
}

std::string child_process::standard_output() const
{
    return output_fd_ >= 0 ? read_from_start(output_fd_) : std::string();
}

std::string child_process::standard_error() const
{
    return error_fd_ >= 0 ? read_from_start(error_fd_) : std::string();
}

// On a timeout the exit code stays -1, but what was written before the kill is still returned,
// since the files stay open as long as child does.
run_result run_to_end(const command &what, std::chrono::milliseconds limit)
{
    run_result result;
    child_process child;
    if (!child.start(what)) {
        ADD_FAILURE() << child.error();
        return result;
    }
    const std::optional<int> exit_code = child.wait_for_exit(limit);
    if (exit_code) {
        result.exit_code = *exit_code;
    } else {
        child.stop();
        ADD_FAILURE() << joined(what.argv) << "\nstill running after " << limit.count() << " ms, killed";
    }
    result.standard_output = child.standard_output();
    result.standard_error = child.standard_error();
    result.usage = child.usage();
    return result;
}

run_result run_shell(const std::string &line, const std::filesystem::path &directory,
                     std::chrono::milliseconds limit)
{
    return run_to_end({.argv = {"/bin/sh", "-c", line}, .directory = directory}, limit);
}

bool program_on_path(const std::string &program)
{
    const char *path = getenv("PATH");
    std::stringstream directories(path ? path : "");
    std::string directory;
    while (std::getline(directories, directory, ':')) {
        if (!directory.empty() && access((directory + "/" + program).c_str(), X_OK) == 0)
            return true;
    }
    return false;
}

} // namespace test_support
