// A directory of the test's own under the system's temporary directory,
// removed with everything in it when the object goes.
#pragma once

#include <filesystem>
#include <string>

namespace test_support {

class temporary_directory {
public:
    // Makes `prefix`-XXXXXX; throws when it can't, so the test fails there.
    explicit temporary_directory(const std::string &prefix);
    ~temporary_directory();
    temporary_directory(temporary_directory &&other) noexcept;
    temporary_directory &operator=(temporary_directory &&other) noexcept;
    temporary_directory(const temporary_directory &) = delete;
    temporary_directory &operator=(const temporary_directory &) = delete;

    const std::filesystem::path &path() const { return path_; }

private:
    void remove() noexcept;

    std::filesystem::path path_;
};

} // namespace test_support
