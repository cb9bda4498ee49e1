/*
 * Makes a uniquely named directory and deletes it through the one object that owns it. An empty
 * path_ means nothing is owned: a move leaves its source that way, and remove() then returns at
 * once. Removal is tried as things stand, then once more after permissions are given back, and a
 * final failure is printed, not thrown.
 */
#include "tests/support/temporary_directory.h"

#include <errno.h>
#include <stdlib.h>

#include <iostream>
#include <system_error>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace test_support {

namespace {

// A test may take permissions away (an unreadable font, a locked
// directory); give them back so that everything can go.
void give_back_permissions(const fs::path &path) noexcept
{
    std::error_code ignored;
    const fs::file_status status = fs::symlink_status(path, ignored);
    // Changing permissions follows links, so a link here could alter a file outside the directory.
    if (fs::is_symlink(status))
        return;
    // Comes before the listing, which needs read permission on the directory and search permission
    // to reach its entries.
    fs::permissions(path, fs::perms::owner_all, fs::perm_options::add, ignored);
    if (!fs::is_directory(status))
        return;
    for (fs::directory_iterator entry(path, ignored), end; !ignored && entry != end; entry.increment(ignored))
        give_back_permissions(entry->path());
}

} // namespace

temporary_directory::temporary_directory(const std::string &prefix)
{
    const std::string pattern = (fs::temp_directory_path() / (prefix + "-XXXXXX")).string();
    // mkdtemp() writes the chosen name over the X's, so it needs a writable copy with its own
    // terminating zero.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (mkdtemp(name.data()) == nullptr)
        throw std::system_error(errno, std::generic_category(), "can't make a temporary directory " + pattern);
    path_ = name.data();
}

temporary_directory::~temporary_directory()
{
    remove();
}

temporary_directory::temporary_directory(temporary_directory &&other) noexcept
    : path_(std::exchange(other.path_, {}))
{
}

temporary_directory &temporary_directory::operator=(temporary_directory &&other) noexcept
{
    if (this != &other) {
        // The directory held so far goes first, as its path is about to be overwritten.
        remove();
        path_ = std::exchange(other.path_, {});
    }
    return *this;
}

void temporary_directory::remove() noexcept
{
    if (path_.empty())
        return;
    std::error_code error;
    fs::remove_all(path_, error);
    if (error) {
        give_back_permissions(path_);
        error.clear();
        fs::remove_all(path_, error);
    }
    if (error)
        std::cerr << "can't remove " << path_ << ": " << error.message() << "\n";
    path_.clear();
}

} // namespace test_support
