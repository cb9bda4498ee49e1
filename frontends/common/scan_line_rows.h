// Which frame-buffer row each of a VGA picture's 400 scan lines shows. In
// mode 13h the CRTC shows each row on (Maximum Scan Line bits 4-0, plus 1)
// scan lines in turn, and the lines past the last row are black; text mode
// is not drawn, so all its lines are black here.
#pragma once

#include <stdint.h>

#include "platform/emulated/machine.h"
#include "platform/pc.h"

constexpr int vga_scan_lines = 400;

// How many scan lines show each frame-buffer row in mode 13h.
inline int scan_lines_per_row(uint8_t maximum_scan_line)
{
    return (maximum_scan_line & pc::scan_lines_less_one_mask) + 1;
}

// Which frame-buffer row a scan line shows in mode 13h, or -1 for none.
int frame_buffer_row_of_scan_line(uint8_t maximum_scan_line, int scan_line);

// The same for the snapshot's mode: -1, black, for every line of text mode.
int displayed_row(const display_snapshot &display, int scan_line);

// Whether a scan line may show something other than it did at the snapshot
// before: it shows a row that was stored to, or the mode, DAC or CRTC changed.
bool scan_line_changed(const display_snapshot &display, int scan_line);

// Scan lines [first, first + count), which all show frame-buffer row `row`
// (-1: black).
struct scan_line_run {
    int first = 0;
    int count = 0;
    int row = -1;

    bool operator==(const scan_line_run &) const = default;
};

// A picture's scan lines, top to bottom, as the runs that each show one row:
// what a front end draws once and repeats down the run.
class scan_line_runs {
public:
    scan_line_runs(uint8_t video_mode, uint8_t maximum_scan_line);
    explicit scan_line_runs(const display_snapshot &display)
        : scan_line_runs(display.video_mode, display.maximum_scan_line)
    {
    }

    const scan_line_run *begin() const { return runs_; }
    const scan_line_run *end() const { return runs_ + count_; }
    int size() const { return count_; }
    const scan_line_run &operator[](int i) const { return runs_[i]; }

private:
    int count_ = 0;
    scan_line_run runs_[vga_scan_lines];
};
