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
#include <vector>

#include "frontends/record/gif_file.h"
#include "platform/emulated/machine.h"

constexpr int gif_shortest_delay = 2; // centiseconds: browsers play less as 10

class gif_recording {
public:
    bool open(const std::string &path, std::string &error);
    // The display at retrace number `retrace` (from 1, increasing).
    bool add(uint64_t retrace, const display_snapshot &display, std::string &error);
    // Writes the last frame and puts the file in place. Fails, leaving no
    // file, when no frame came.
    bool finish(std::string &error);
    bool has_frames() const { return pending_ || frames_written_ > 0; }
    void abandon() { file_.abandon(); }

    uint64_t frames_written() const { return frames_written_; }

private:
    bool write_pending(uint64_t shown_until, std::string &error);

    std::string path_;
    gif_file file_;
    bool pending_ = false;         // a frame waits for its delay to be known
    uint64_t origin_ = 0;          // the retrace the GIF starts at
    uint64_t pending_from_ = 0;    // retrace the waiting frame shows from
    uint64_t pending_until_ = 0;   // and the retrace after the last it stands for
    std::vector<uint8_t> pending_indexes_;
    gif_palette pending_palette_{};
    std::vector<uint8_t> indexes_;
    uint64_t frames_written_ = 0;
};
