// scroller's own options. The program it runs reads none.
#pragma once

#include <string>

struct desktop_options {
    std::string directory; // the DOS current directory; empty: the process's
    bool help = false;
    bool version = false;
};

// Returns false and sets error for an unknown option or a missing value.
bool parse_desktop_options(int argc, char **argv, desktop_options &options, std::string &error);

const char *desktop_usage();
