#include "host/output_folder.h"

#include <errno.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

namespace {

// Whether the path names a folder, through any links; errno is set when it
// names nothing.
bool is_folder(const std::string &path)
{
    struct stat status;
    return stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// The path and every folder above it, top first: "a/b/c" gives "a", "a/b",
// "a/b/c"; "/x/y/" gives "/x", "/x/y".
std::vector<std::string> parts_of(const std::string &path)
{
    std::vector<std::string> parts;
    for (size_t end = path.find_first_not_of('/'); end < path.size();) {
        end = path.find('/', end);
        parts.push_back(path.substr(0, end));
        end = path.find_first_not_of('/', end);
    }
    return parts;
}

} // namespace

bool make_output_folder(const std::string &path, std::string &error)
{
    std::vector<std::string> made;
    for (const std::string &part : parts_of(path)) {
        if (mkdir(part.c_str(), 0777) == 0) {
            made.push_back(part);
            continue;
        }
        const int reason = errno;
        if (reason == EEXIST && is_folder(part))
            continue;
        error = reason == EEXIST ? part + " is not a directory" : "can't create " + part + ": " + strerror(reason);
        for (auto folder = made.rbegin(); folder != made.rend(); ++folder)
            rmdir(folder->c_str());
        return false;
    }
    return true;
}
