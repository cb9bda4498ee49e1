// scroller's own options. The program it runs reads none.
#pragma once

#include <string>

#include "frontends/common/crt_look.h"
#include "frontends/desktop/frame_pacer.h"

struct desktop_options {
    frame_rate rate = frame_rate::vga;
    picture_look look = picture_look::sharp;
    std::string directory; // the DOS current directory; empty: the process's
    bool help = false;
    bool version = false;
};

constexpr int desktop_usage_exit_code = 2;

// Returns false and sets error, one line, for an unknown option, a missing
// value or a bad one.
bool parse_desktop_options(int argc, char **argv, desktop_options &options, std::string &error);

const char *desktop_usage();
