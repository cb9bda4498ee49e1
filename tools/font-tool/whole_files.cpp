#include "tools/font-tool/whole_files.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string describe_errno(const std::string &what, const std::string &path)
{
    return what + " " + path + ": " + strerror(errno);
}

bool write_all(int descriptor, const std::vector<uint8_t> &bytes)
{
    size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t count = write(descriptor, bytes.data() + written, bytes.size() - written);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            return false;
        written += static_cast<size_t>(count);
    }
    return true;
}

// mkstemp makes the file readable by its owner only; give it what a plain
// create would.
void give_usual_permissions(int descriptor)
{
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(descriptor, 0666 & ~mask);
}

} // namespace

bool read_whole_file(const std::string &path, std::vector<uint8_t> &bytes, std::string &error)
{
    FILE *file = fopen(path.c_str(), "rb");
    if (file == nullptr) {
        error = describe_errno("can't open", path);
        return false;
    }
    bytes.clear();
    uint8_t block[65536];
    size_t count;
    while ((count = fread(block, 1, sizeof block, file)) > 0)
        bytes.insert(bytes.end(), block, block + count);
    const bool failed = ferror(file) != 0;
    if (failed)
        error = describe_errno("can't read", path);
    fclose(file);
    return !failed;
}

bool replace_file(const std::string &path, const std::vector<uint8_t> &bytes, std::string &error)
{
    std::string temporary = path + ".XXXXXX";
    const int descriptor = mkstemp(temporary.data());
    if (descriptor < 0) {
        error = describe_errno("can't create a file beside", path);
        return false;
    }
    give_usual_permissions(descriptor);
    bool replaced = write_all(descriptor, bytes);
    if (!replaced)
        error = describe_errno("can't write", temporary);
    if (close(descriptor) != 0 && replaced) {
        replaced = false;
        error = describe_errno("can't write", temporary);
    }
    if (replaced && rename(temporary.c_str(), path.c_str()) != 0) {
        replaced = false;
        error = describe_errno("can't rename " + temporary + " to", path);
    }
    if (!replaced)
        unlink(temporary.c_str());
    return replaced;
}
