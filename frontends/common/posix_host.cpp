#include "frontends/common/posix_host.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

namespace {

// Of the entries that match the name without regard to case, the first in
// byte order, so that the choice never hangs on the directory's order.
std::string case_insensitive_match(int directory_file, const char *name)
{
    std::string found;
    const int listing = openat(directory_file, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing < 0)
        return found;
    DIR *directory = fdopendir(listing);
    if (directory == nullptr) {
        close(listing);
        return found;
    }
    while (const dirent *entry = readdir(directory)) {
        if (dos_names_match(entry->d_name, name) && (found.empty() || strcmp(entry->d_name, found.c_str()) < 0))
            found = entry->d_name;
    }
    closedir(directory);
    return found;
}

// A FIFO, a device or a socket is a file DOS can't read: it fails at once,
// and is never opened where a look first can tell. The open itself doesn't
// wait (for a FIFO's writer), and the check after it holds even if the
// name changed in between. Symbolic links are followed.
int open_regular_file(int directory_file, const char *path)
{
    struct stat status;
    if (fstatat(directory_file, path, &status, 0) != 0)
        return -1;
    if (!S_ISREG(status.st_mode)) {
        errno = EACCES;
        return -1;
    }
    const int file = openat(directory_file, path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (file < 0)
        return -1;
    if (fstat(file, &status) != 0 || !S_ISREG(status.st_mode)) {
        close(file);
        errno = EACCES;
        return -1;
    }
    return file;
}

} // namespace

int open_current_directory(const std::string &path, std::string &error)
{
    // O_DIRECTORY refuses anything else before it is opened, so a FIFO given
    // here never blocks.
    const int directory = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK);
    if (directory < 0)
        error = "can't use " + path + " as the current directory: " + strerror(errno);
    return directory;
}

bool dos_names_match(const char *a, const char *b)
{
    return strcasecmp(a, b) == 0;
}

std::string find_dos_file(int directory, const char *name)
{
    struct stat status;
    if (fstatat(directory, name, &status, 0) == 0 || errno != ENOENT)
        return name;
    return case_insensitive_match(directory, name);
}

posix_host::~posix_host()
{
    if (directory_ != AT_FDCWD)
        close(directory_);
}

void posix_host::set_current_directory(int directory)
{
    if (directory_ != AT_FDCWD)
        close(directory_);
    directory_ = directory;
}

int posix_host::open_file(const char *name)
{
    const std::string found = find_dos_file(directory_, name);
    if (found.empty()) {
        errno = ENOENT;
        return -1;
    }
    return open_regular_file(directory_, found.c_str());
}

bool posix_host::read_file(int file, uint8_t *buffer, uint16_t count)
{
    size_t done = 0;
    while (done < count) {
        const ssize_t got = read(file, buffer + done, count - done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return false;
        if (got == 0)
            break;
        done += static_cast<size_t>(got);
    }
    return true;
}

void posix_host::close_file(int file)
{
    close(file);
}

void posix_host::write_standard_output(const uint8_t *bytes, size_t count)
{
    size_t done = 0;
    while (done < count) {
        const ssize_t wrote = write(STDOUT_FILENO, bytes + done, count - done);
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0)
            return; // standard output closed: DOS would not notice either
        done += static_cast<size_t>(wrote);
    }
}
