// measured_run FD PROGRAM [ARGUMENT...]
//
// Runs the program as its child and, once it has ended, writes to the open
// descriptor FD its wall time and its largest resident set, as
// "MILLISECONDS KIB\n"; then ends as the program did. A test can't measure
// this of a child it forks itself: the copy of the test counts as the
// child's own memory until the exec, and that high-water mark stays. This
// process is small when it forks.
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

namespace {

long long now_in_microseconds()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1000000LL + now.tv_nsec / 1000;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 3) {
        fputs("usage: measured_run FD PROGRAM [ARGUMENT...]\n", stderr);
        return 125;
    }
    const int report = atoi(argv[1]);
    const long long started = now_in_microseconds();
    const pid_t child = fork();
    if (child < 0) {
        perror("measured_run: fork");
        return 126;
    }
    if (child == 0) {
        close(report);
        execvp(argv[2], argv + 2);
        perror(argv[2]);
        _exit(127);
    }
    int status;
    rusage used;
    pid_t done;
    do
        done = wait4(child, &status, 0, &used);
    while (done < 0 && errno == EINTR);
    if (done != child) {
        perror("measured_run: wait4");
        return 126;
    }
    dprintf(report, "%lld %ld\n", (now_in_microseconds() - started) / 1000, used.ru_maxrss);
    close(report);
    if (WIFSIGNALED(status)) {
        signal(WTERMSIG(status), SIG_DFL);
        raise(WTERMSIG(status));
        return 128 + WTERMSIG(status);
    }
    return WEXITSTATUS(status);
}
