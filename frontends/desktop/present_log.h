// A trace of when each frame reached the display, for the benchmarks and
// the tests that check the window's pacing; nothing in the program reads
// it. Where SCROLLER_PRESENT_LOG names a file, that file gets, when the
// window closes, one line for each frame presented: its number, when it was
// due, when its present began (the frame handed to the display) and when
// it returned, in nanoseconds from the start.
#pragma once

#include <stdint.h>

#include <memory>
#include <string>
#include <vector>

class present_log {
public:
    // Null unless SCROLLER_PRESENT_LOG names a file.
    static std::unique_ptr<present_log> from_environment();

    explicit present_log(std::string path);
    present_log(const present_log &) = delete;
    present_log &operator=(const present_log &) = delete;
    // Writes the file whole, through the safe output file, or not at all.
    ~present_log();

    void note(int64_t frame, int64_t due_ns, int64_t began_ns, int64_t returned_ns);

private:
    struct entry {
        int64_t frame, due_ns, began_ns, returned_ns;
    };

    std::string path_;
    std::vector<entry> entries_; // in memory until the end: no writes while the run goes
};
