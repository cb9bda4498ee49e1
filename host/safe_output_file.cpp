#include "host/safe_output_file.h"

#include <errno.h>
#include <limits.h>
#include <signal.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The partial outputs, in a form a signal handler can walk: fixed storage,
// and a slot's path is complete before it is marked used.
struct partial_output {
    volatile sig_atomic_t used;
    char path[PATH_MAX];
};
constexpr int partial_output_slots = 16;
partial_output partial_outputs[partial_output_slots];

constexpr int cleanup_signals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
constexpr int write_failure_signals[] = {SIGPIPE, SIGXFSZ};

// Beside the target, and short, so that a target of any length the file
// system takes has a temporary name it takes too.
constexpr char temporary_name[] = ".XXXXXX.tmp";
constexpr int temporary_suffix_length = 4; // ".tmp"

// Holds the cleanup signals off while the list and the files on it change
// together, so that no temporary file exists off the list.
class cleanup_signals_held {
public:
    cleanup_signals_held()
    {
        sigset_t held;
        sigemptyset(&held);
        for (const int number : cleanup_signals)
            sigaddset(&held, number);
        sigprocmask(SIG_BLOCK, &held, &before_);
    }
    ~cleanup_signals_held() { sigprocmask(SIG_SETMASK, &before_, nullptr); }
    cleanup_signals_held(const cleanup_signals_held &) = delete;
    cleanup_signals_held &operator=(const cleanup_signals_held &) = delete;

private:
    sigset_t before_;
};

int free_slot()
{
    for (int slot = 0; slot < partial_output_slots; ++slot)
        if (!partial_outputs[slot].used)
            return slot;
    return -1;
}

void remove_partial_outputs_and_end(int number)
{
    for (partial_output &output : partial_outputs)
        if (output.used)
            unlink(output.path);
    struct sigaction usual {};
    usual.sa_handler = SIG_DFL;
    sigemptyset(&usual.sa_mask);
    sigaction(number, &usual, nullptr);
    sigset_t this_one;
    sigemptyset(&this_one);
    sigaddset(&this_one, number);
    sigprocmask(SIG_UNBLOCK, &this_one, nullptr);
    raise(number);
    _exit(128 + number); // only if the signal's usual action were not to end
}

// A new file gets what a plain create would give it, an existing one keeps
// its permissions.
void give_permissions(int descriptor, const struct stat *existing)
{
    if (existing != nullptr) {
        fchmod(descriptor, existing->st_mode & 07777);
        return;
    }
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(descriptor, 0666 & ~mask);
}

} // namespace

std::string safe_output_file::failure(int error_number) const
{
    return "can't write " + path_ + ": " + strerror(error_number != 0 ? error_number : EIO);
}

bool safe_output_file::open(const std::string &path, std::string &error)
{
    abandon();
    path_ = path;
    write_errno_ = 0;
    struct stat status;
    const bool exists = stat(path.c_str(), &status) == 0;
    if (exists && !S_ISREG(status.st_mode)) {
        error = "can't write " + path + ": it exists and is not a regular file";
        return false;
    }
    const size_t slash = path.rfind('/');
    std::string pattern = (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + temporary_name;
    if (pattern.size() >= PATH_MAX) {
        error = failure(ENAMETOOLONG);
        return false;
    }

    const cleanup_signals_held held;
    const int slot = free_slot();
    if (slot < 0) {
        error = failure(EMFILE);
        return false;
    }
    // Created only where no file is (O_EXCL), with a new name on a collision.
    const int descriptor = mkstemps(pattern.data(), temporary_suffix_length);
    if (descriptor < 0) {
        error = failure(errno);
        return false;
    }
    memcpy(partial_outputs[slot].path, pattern.c_str(), pattern.size() + 1);
    partial_outputs[slot].used = 1;
    slot_ = slot;
    temporary_path_ = pattern;
    give_permissions(descriptor, exists ? &status : nullptr);
    stream_ = fdopen(descriptor, "wb");
    if (stream_ == nullptr) {
        error = failure(errno);
        close(descriptor);
        abandon();
        return false;
    }
    return true;
}

bool safe_output_file::commit(std::string &error)
{
    if (stream_ == nullptr) {
        error = "can't write " + path_ + ": not open";
        return false;
    }
    // Buffered writes may fail only now, on a full disk.
    int failed_with = write_errno_ != 0 ? write_errno_ : ferror(stream_) ? EIO : 0;
    if (fflush(stream_) != 0 && failed_with == 0)
        failed_with = errno;
    if (fclose(stream_) != 0 && failed_with == 0)
        failed_with = errno;
    stream_ = nullptr;
    const cleanup_signals_held held;
    if (failed_with == 0 && rename(temporary_path_.c_str(), path_.c_str()) != 0)
        failed_with = errno;
    if (failed_with != 0) {
        error = failure(failed_with);
        abandon();
        return false;
    }
    partial_outputs[slot_].used = 0;
    slot_ = -1;
    temporary_path_.clear();
    return true;
}

void safe_output_file::abandon()
{
    if (stream_ != nullptr) {
        fclose(stream_);
        stream_ = nullptr;
    }
    if (slot_ < 0)
        return;
    const cleanup_signals_held held;
    unlink(temporary_path_.c_str());
    partial_outputs[slot_].used = 0;
    slot_ = -1;
    temporary_path_.clear();
}

void ignore_write_failure_signals()
{
    for (const int number : write_failure_signals)
        signal(number, SIG_IGN);
}

void remove_partial_outputs_on_signals()
{
    ignore_write_failure_signals();
    struct sigaction cleanup {};
    cleanup.sa_handler = remove_partial_outputs_and_end;
    sigemptyset(&cleanup.sa_mask);
    for (const int number : cleanup_signals)
        sigaddset(&cleanup.sa_mask, number);
    for (const int number : cleanup_signals) {
        // One ignored from the start (nohup, a background job) stays so.
        struct sigaction was {};
        if (sigaction(number, nullptr, &was) == 0 && was.sa_handler == SIG_IGN)
            continue;
        sigaction(number, &cleanup, nullptr);
    }
}
