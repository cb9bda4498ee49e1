#include "frontends/desktop/desktop_options.h"

const char *desktop_usage()
{
    return "Usage: scroller [OPTION]...\n"
           "Runs the scroller on a software PC in a window, at the VGA's 70 frames a\n"
           "second, in the current directory (which holds its \"font.dat\"). Holding\n"
           "Ctrl and Alt ends it; F11 or Alt+Enter switches to and from full screen.\n"
           "The exit code is the program's return code.\n"
           "\n"
           "  --dir DIR   run the program with DIR as its current directory\n"
           "  --help      this text\n"
           "  --version   the version of scroller\n"
           "\n"
           "Exit codes: the program's return code (0, 1 when font.dat can't be read,\n"
           "19 for a character with no glyph); 2 for a bad option or --dir; 3 when\n"
           "there is no display to open a window on; 5 when the window is lost.\n";
}

bool parse_desktop_options(int argc, char **argv, desktop_options &options, std::string &error)
{
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--help") {
            options.help = true;
        } else if (option == "--version") {
            options.version = true;
        } else if (option == "--dir") {
            if (i + 1 >= argc || argv[i + 1][0] == 0) {
                error = "option " + option + " needs a value";
                return false;
            }
            options.directory = argv[++i];
        } else {
            error = "unknown option \"" + option + "\"";
            return false;
        }
    }
    return true;
}
