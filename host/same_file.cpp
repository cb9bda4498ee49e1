#include "host/same_file.h"

#include <sys/stat.h>

#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// The path a new file would take: the existing folders resolved, the rest
// spelled plainly, relative to the current folder.
fs::path where_it_would_go(const std::string &path)
{
    std::error_code failed;
    const fs::path absolute = fs::absolute(path, failed);
    if (failed)
        return fs::path(path).lexically_normal();
    const fs::path resolved = fs::weakly_canonical(absolute, failed);
    return failed ? absolute.lexically_normal() : resolved;
}

} // namespace

bool same_file(const std::string &a, const std::string &b)
{
    struct stat status_a, status_b;
    const bool a_exists = stat(a.c_str(), &status_a) == 0;
    const bool b_exists = stat(b.c_str(), &status_b) == 0;
    if (a_exists && b_exists)
        return status_a.st_dev == status_b.st_dev && status_a.st_ino == status_b.st_ino;
    if (a_exists || b_exists)
        return false;
    return where_it_would_go(a) == where_it_would_go(b);
}
