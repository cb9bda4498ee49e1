/*
 * Reads an input whole into memory under a size bound, and writes an output through
 * safe_output_file. The bound is checked twice: against the size of a regular file before anything
 * is allocated, and against the bytes that really arrived.
 */
#include "tools/font-tool/whole_files.h"

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "host/safe_output_file.h"

namespace {

std::string describe_errno(const std::string &what, const std::string &path)
{
    return what + " " + path + ": " + strerror(errno);
}

std::string too_large(const std::string &path, size_t largest)
{
    return path + ": larger than the " + std::to_string(largest) + " bytes it may have";
}

} // namespace

read_outcome read_whole_file(const std::string &path, size_t largest, std::vector<uint8_t> &bytes,
                             std::string &error)
{
    // Not waiting for a FIFO's writer; then reads wait as usual.
    const int file = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (file < 0) {
        error = describe_errno("can't open", path);
        return read_outcome::cant_read;
    }
    // Left non-blocking, a pipe whose writer is slow would fail with EAGAIN and be reported as
    // unreadable.
    fcntl(file, F_SETFL, fcntl(file, F_GETFL) & ~O_NONBLOCK);
    struct stat status;
    if (fstat(file, &status) == 0 && S_ISREG(status.st_mode) && static_cast<uintmax_t>(status.st_size) > largest) {
        close(file);
        error = too_large(path, largest);
        return read_outcome::too_large;
    }
    // The extra byte tells a full file from one too large: with largest 100, done ends at 100 for
    // a file that fits and 101 for one that doesn't.
    bytes.assign(largest + 1, 0);
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t got = read(file, bytes.data() + done, bytes.size() - done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            // The message is built before close, which may change errno.
            error = describe_errno("can't read", path);
            close(file);
            return read_outcome::cant_read;
        }
        if (got == 0)
            break;
        done += static_cast<size_t>(got);
    }
    close(file);
    if (done > largest) {
        error = too_large(path, largest);
        return read_outcome::too_large;
    }
    bytes.resize(done);
    return read_outcome::read;
}

bool replace_file(const std::string &path, const std::vector<uint8_t> &bytes, std::string &error)
{
    safe_output_file file;
    if (!file.open(path, error))
        return false;
    // A short write doesn't return here; its errno goes to file, and commit gives the result.
    // Empty bytes count as fully written.
    if (fwrite(bytes.data(), 1, bytes.size(), file.stream()) != bytes.size())
        file.note_write_error(errno);
    return file.commit(error);
}
