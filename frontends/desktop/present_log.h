// A trace of when each frame reached the display, for the benchmarks and
// the tests that check the window's pacing; nothing in the program reads
// it. Where SCROLLER_PRESENT_LOG names a file, that file gets, when the
// window closes, one line for each frame presented: its number, when it was
// due, when its present began (the frame handed to the display) and when
// it returned, in nanoseconds from the start; then a last line `start N`,
// the start on the monotonic clock, for matching what other programs note
// on that clock.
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

    // The run began at this time on the monotonic clock.
    void started(int64_t monotonic_ns) { started_ns_ = monotonic_ns; }
    void note(int64_t frame, int64_t due_ns, int64_t began_ns, int64_t returned_ns);

private:
    struct entry {
        int64_t frame, due_ns, began_ns, returned_ns;
    };

    std::string path_;
    int64_t started_ns_ = 0;
    std::vector<entry> entries_; // in memory until the end: no writes while the run goes
};
