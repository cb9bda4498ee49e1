// scroller-record's own options. The program it runs reads none.
#pragma once

#include <string>

#include "frontends/record/frame_list.h"
#include "frontends/record/key_schedule.h"
#include "host/command_line.h"

struct record_options : standard_options {
    std::string png_directory; // empty: no frames written
    frame_list frames;
    std::string final_png;     // empty: none
    std::string gif;           // empty: none
    std::string webp;          // empty: none
    key_schedule keys;
    std::string directory;     // the DOS current directory; empty: the process's
    bool quiet = false;
};

constexpr int output_error_exit_code = 4;

// Returns false and sets error, one line, for an unknown option, a missing
// value or a bad one, or an argument that is no option.
bool parse_record_options(int argc, char **argv, record_options &options, std::string &error);

extern const char record_usage[];
