// "--frames 1,16,500-510": which frames to write.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

struct frame_range {
    uint64_t first;
    uint64_t last;
};

struct frame_list {
    std::vector<frame_range> ranges; // empty: every frame

    bool contains(uint64_t frame) const;
};

// Numbers from 1 and ranges "a-b" with a <= b, joined by commas. Returns false
// and sets error on anything else.
bool parse_frame_list(const std::string &text, frame_list &list, std::string &error);
