/*
 * Starts a program with fork and exec, its output going to a file, and follows it until waitpid
 * has collected its exit. The status is stored at that moment, by running() or kill_now(), and
 * from then on the process id is not used again. wait_for_exit() polls running(), and run_to_end()
 * puts the steps together for a command whose output is wanted.
 */
#include "tests/dos/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <thread>

extern char **environ;

namespace {

// Leaves out the inherited entries that are about to be set, so that a replaced variable doesn't
// appear twice with its old value first.
std::vector<std::string> changed_environment(const environment_changes &changes)
{
    std::vector<std::string> result;
    for (char **entry = environ; *entry != nullptr; ++entry) {
        const std::string variable = *entry;
        const std::string name = variable.substr(0, variable.find('='));
        if (changes.count(name) == 0)
            result.push_back(variable);
    }
    for (const auto &[name, value] : changes)
        result.push_back(name + "=" + value);
    return result;
}

std::vector<char *> c_strings(std::vector<std::string> &strings)
{
    std::vector<char *> result;
    for (std::string &s : strings)
        result.push_back(s.data());
    result.push_back(nullptr);
    return result;
}

} // namespace

child_process::child_process(const std::vector<std::string> &argv, const environment_changes &environment,
                             const std::filesystem::path &output, int inherited_fd)
{
    // Built before the fork, so the child needs no memory allocation before its exec. The copies
    // must outlive the pointers taken into them.
    std::vector<std::string> arguments = argv;
    std::vector<std::string> variables = changed_environment(environment);
    std::vector<char *> c_arguments = c_strings(arguments);
    std::vector<char *> c_variables = c_strings(variables);
    const std::string output_name = output.string();

    pid = fork();
    // The parent leaves here, also when fork failed: pid is then -1, and running() and
    // wait_for_exit() both return false.
    if (pid != 0)
        return;
    const int in = open("/dev/null", O_RDONLY);
    const int out = open(output_name.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (in < 0 || out < 0)
        _exit(126);
    dup2(in, 0);
    dup2(out, 1);
    dup2(out, 2);
    // Clears the close-on-exec flag, which would close the descriptor at the exec.
    if (inherited_fd >= 0)
        fcntl(inherited_fd, F_SETFD, 0);
    execvpe(c_arguments[0], c_arguments.data(), c_variables.data());
    _exit(127);
}

child_process::~child_process()
{
    kill_now();
}

bool child_process::running()
{
    if (pid <= 0 || status)
        return false;
    int raw;
    if (waitpid(pid, &raw, WNOHANG) != pid)
        return true;
    status = raw;
    return false;
}

bool child_process::wait_for_exit(std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (running()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return pid > 0;
}

std::optional<int> child_process::exit_code() const
{
    if (!status || !WIFEXITED(*status))
        return std::nullopt;
    return WEXITSTATUS(*status);
}

void child_process::kill_now()
{
    // running() collects a child that has already ended, so the signal goes only to one whose
    // process id is still its own.
    if (!running())
        return;
    kill(pid, SIGKILL);
    int raw;
    waitpid(pid, &raw, 0);
    status = raw;
}

std::optional<std::string> run_to_end(const std::vector<std::string> &argv, const environment_changes &environment,
                                      const std::filesystem::path &scratch_file, std::chrono::milliseconds timeout)
{
    // The child appends to its output file, so text from an earlier run would be returned too.
    std::filesystem::remove(scratch_file);
    child_process child(argv, environment, scratch_file);
    if (!child.wait_for_exit(timeout) || child.exit_code() != 0)
        return std::nullopt;
    std::ifstream in(scratch_file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

bool program_in_path(const std::string &program)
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
