// The run as a lossless animated WebP with every frame the recorder takes,
// each shown from its own retrace until the next frame taken: whole
// milliseconds that keep the running total on the true time, 14 or 15 in
// turn at the VGA's 70.086 Hz, so the 1136 frames take 16 209 ms. A frame
// the same as the one before adds to that one's time.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

#include "frontends/record/webp_file.h"
#include "platform/emulated/machine.h"

class webp_recording {
public:
    bool open(const std::string &path, std::string &error);
    // The display at retrace number `retrace` (from 1, increasing).
    bool add(uint64_t retrace, const display_snapshot &display, std::string &error);
    // Shows the last frame for its one retrace and puts the file in place.
    // Fails, leaving no file, when no frame came.
    bool finish(std::string &error);
    bool has_frames() const { return file_.has_frames(); }
    void abandon() { file_.abandon(); }

private:
    // Milliseconds from the first frame's start to retrace's.
    bool milliseconds_to(uint64_t retrace, int &milliseconds, std::string &error) const;

    std::string path_;
    webp_file file_;
    uint64_t origin_ = 0; // the retrace the animation starts at
    uint64_t last_ = 0;   // the last retrace added
    std::vector<uint8_t> indexes_;
};
