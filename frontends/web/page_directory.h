// The program's DOS current directory in the page: files held in memory,
// put there by the page (a font fetched from beside it, or one the person
// opened), found by name without regard to case, as DOS finds them.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

class page_directory {
public:
    // Makes `name` a file of `size` bytes and returns where its bytes go.
    uint8_t *store(const std::string &name, size_t size);
    // A file that is there but can't be read, as a drive error gives it.
    void store_unreadable(const std::string &name);
    void remove(const std::string &name);

    // A handle of 0 or more, or -1 where there is no such file.
    int open(const char *name);
    // Up to count bytes from the handle's position on, fewer at the end of
    // the file; false for an unreadable file or a handle not open.
    bool read(int handle, uint8_t *buffer, uint16_t count);
    void close(int handle);

private:
    struct file {
        std::string name;
        bool readable;
        std::vector<uint8_t> bytes;
    };
    struct open_file {
        size_t file;     // index into files_
        size_t position; // bytes read so far
        bool open;
    };

    file *find(const std::string &name);

    std::vector<file> files_;
    std::vector<open_file> handles_;
};
