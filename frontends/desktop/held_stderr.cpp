/*
 * Points descriptor 2 at a temporary file and later back at the user's standard error, copying the
 * kept text there if asked. The two static descriptors mirror the object's state so that signal
 * handlers can reach it, which allows for one holder at a time.
 */
#include "frontends/desktop/held_stderr.h"

#include <signal.h>
#include <unistd.h>

namespace {

// While held: the user's standard error, and the file that keeps what goes
// to ours. Read by signal handlers.
volatile sig_atomic_t users_fd = STDERR_FILENO;
volatile sig_atomic_t kept_fd = -1;

void write_all(int fd, const char *bytes, size_t size)
{
    while (size > 0) {
        const ssize_t wrote = write(fd, bytes, size);
        if (wrote <= 0)
            return;
        bytes += wrote;
        size -= static_cast<size_t>(wrote);
    }
}

} // namespace

held_stderr::held_stderr()
{
    kept_ = tmpfile();
    if (kept_ == nullptr)
        return;
    // Text buffered earlier belongs to the user, so it goes out before the switch.
    fflush(stderr);
    saved_ = dup(STDERR_FILENO);
    if (saved_ < 0 || dup2(fileno(kept_), STDERR_FILENO) < 0) {
        if (saved_ >= 0)
            close(saved_);
        saved_ = -1;
        fclose(kept_);
        // A null kept_ marks that nothing is held, and makes release() do nothing.
        kept_ = nullptr;
        return;
    }
    users_fd = saved_;
    kept_fd = fileno(kept_);
}

void held_stderr::release(bool pass_on)
{
    if (kept_ == nullptr)
        return;
    fflush(stderr);
    dup2(saved_, STDERR_FILENO);
    // Changed before saved_ is closed, so a handler never picks up a closed descriptor.
    users_fd = STDERR_FILENO;
    kept_fd = -1;
    close(saved_);
    if (pass_on) {
        rewind(kept_);
        char buffer[4096];
        size_t got;
        while ((got = fread(buffer, 1, sizeof buffer, kept_)) > 0)
            fwrite(buffer, 1, got, stderr);
        fflush(stderr);
    }
    fclose(kept_);
    kept_ = nullptr;
}

int held_stderr::users_stderr()
{
    return users_fd;
}

void held_stderr::give_back_in_a_crash()
{
    const int kept = kept_fd;
    if (kept < 0)
        return;
    dup2(users_fd, STDERR_FILENO);
    users_fd = STDERR_FILENO;
    kept_fd = -1;
    char buffer[4096];
    ssize_t got;
    for (off_t at = 0; (got = pread(kept, buffer, sizeof buffer, at)) > 0; at += got)
        write_all(STDERR_FILENO, buffer, static_cast<size_t>(got));
}
