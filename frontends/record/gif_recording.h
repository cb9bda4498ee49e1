// The run as an animated GIF that plays at the VGA's speed in a browser.
//
// Browsers show a delay under 2 centiseconds as 10, so the GIF keeps every
// other retrace, 35 frames a second, and gives each the whole centiseconds
// that keep the running total on the true time: 3 or 2 in turn. Of the
// frames --frames selects, one is kept when at least 2 retraces have passed
// since the last kept one; a kept frame is shown until the next kept frame,
// the last one for the selected frames it stands for. A frame the same as
// the one before it adds to that one's time instead.
#pragma once

#include <stdint.h>

#include <string>

#include "frontends/record/gif_file.h"
#include "platform/emulated/machine.h"
#include "platform/pc.h"

constexpr int gif_shortest_delay = 2; // centiseconds: browsers play less as 10

class gif_recording {
public:
    bool open(const std::string &path, std::string &error);
    // The display at retrace number `retrace` (from 1, increasing). Every
    // snapshot taken from here on comes here, kept or not, since each one's
    // changes count from the one before.
    bool add(uint64_t retrace, const display_snapshot &display, std::string &error);
    // Writes the last frame and puts the file in place. Fails, leaving no
    // file, when no frame came.
    bool finish(std::string &error);
    // Whether a frame came, until finish.
    bool has_frames() const { return pending_; }
    void abandon() { file_.abandon(); }

private:
    // How a snapshot differs from the waiting frame: whether any scan line
    // shows other indexes, and where the colours differ.
    struct frame_difference {
        bool indexes_differ = false;
        gif_area changed;
    };

    frame_difference difference_from_pending(const display_snapshot &display, const gif_palette &palette) const;
    // The snapshot becomes the waiting frame: the rows stored to since the
    // last one are copied, or every row when the whole picture was compared.
    void take(const display_snapshot &display, const gif_palette &palette, bool every_row);
    // Writes the waiting frame, its time lasting until retrace end_retrace.
    bool write_pending(uint64_t end_retrace, std::string &error);

    std::string path_;
    gif_file file_;
    bool pending_ = false;         // a frame waits for its delay to be known
    uint64_t origin_ = 0;          // the retrace the GIF starts at
    uint64_t pending_from_ = 0;    // retrace the waiting frame shows from
    uint64_t pending_until_ = 0;   // and the retrace after the last it stands for
    // The waiting frame as the display gave it: its frame buffer, kept up to
    // date row by row from the rows stored to, the mode, CRTC 09h and colours.
    uint8_t pending_rows_[pc::screen_height][pc::screen_width] = {};
    uint8_t pending_mode_ = 0;
    uint8_t pending_maximum_scan_line_ = 0;
    gif_palette pending_palette_{};
    gif_area pending_changed_;     // where it differs from the frame before it
    display_changes unseen_{};     // what changed since the waiting frame was taken
    uint8_t black_line_[gif_width] = {};
};
