// scroller's own options. The program it runs reads none.
#pragma once

#include <string>

#include "frontends/common/crt_look.h"
#include "frontends/desktop/pacing_plan.h"
#include "host/command_line.h"

struct desktop_options : standard_options {
    frame_rate rate = frame_rate::vga;
    picture_look look = picture_look::sharp;
    std::string directory; // the DOS current directory; empty: the process's
};

// Returns false and sets error, one line, for an unknown option, a missing
// value or a bad one, or an argument that is no option.
bool parse_desktop_options(int argc, char **argv, desktop_options &options, std::string &error);

extern const char desktop_usage[];
