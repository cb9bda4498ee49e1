// The host side that every front end shares: DOS files from the current
// directory and standard output, through POSIX.
#pragma once

#include <fcntl.h>

#include <string>

#include "platform/emulated/host.h"

// A directory to run the program in; -1, with the reason, when it is no
// directory that can be opened.
int open_current_directory(const std::string &path, std::string &error);

// Whether two DOS names are one: letters match without regard to case.
bool dos_names_match(const char *a, const char *b);

// The entry of the directory that a DOS open of the name reads: the name as
// given where something stands at it, or else an entry that matches it as
// DOS names match (the first in byte order when there are several); "" when
// there is none.
std::string find_dos_file(int directory, const char *name);

class posix_host : public pc_host {
public:
    posix_host() = default;
    ~posix_host() override;
    posix_host(const posix_host &) = delete;
    posix_host &operator=(const posix_host &) = delete;

    // Makes the directory (from open_current_directory) the DOS current
    // directory, where the program's files are found, in place of the
    // process's own, which output paths stay relative to. Takes it over.
    void set_current_directory(int directory);

    // Opens what find_dos_file finds. Symbolic links are followed; what is
    // found must be a regular file that can be opened for reading, and the
    // open never waits.
    int open_file(const char *name) override;
    bool read_file(int file, uint8_t *buffer, uint16_t count) override;
    void close_file(int file) override;
    void write_standard_output(const uint8_t *bytes, size_t count) override;

private:
    int directory_ = AT_FDCWD;
};
