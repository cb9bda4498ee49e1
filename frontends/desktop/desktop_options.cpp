#include "frontends/desktop/desktop_options.h"

const char *desktop_usage()
{
    return "Usage: scroller [OPTION]...\n"
           "Runs the scroller on a software PC in a window, in the current directory\n"
           "(which holds its \"font.dat\"). Standard output is the program's; the exit\n"
           "code is its return code.\n"
           "\n"
           "  --rate vga        one frame each 1/70.086 s, the VGA's own rate and the\n"
           "                    true speed (the default); smooth on a 70 Hz or\n"
           "                    variable-refresh display\n"
           "  --rate display    one frame per refresh of the window's display: always\n"
           "                    smooth, the run shorter or longer with the display's rate\n"
           "                    (60 Hz where it can't be learned)\n"
           "  --look sharp      the picture with sharp pixels (the default)\n"
           "  --look crt        as a VGA monitor showed it: 400 lit scan lines with darker\n"
           "                    gaps, where the picture is 1200 pixels high or more\n"
           "                    (sharp below that, said once on stderr)\n"
           "  --dir DIR         run the program with DIR as its current directory\n"
           "  --help            this text\n"
           "  --version         the version of scroller\n"
           "\n"
           "F11 or Alt+Enter: full screen. F12 or Ctrl+F5: the frame on screen as\n"
           "scroller-frame-NNNNN.png in the folder scroller started in. Pause or Space:\n"
           "pause and go on; while paused, Right or . runs one frame. Ctrl+Alt held:\n"
           "end the run.\n"
           "Exit codes: the program's return code; 2 for a bad option or --dir; 3 when\n"
           "there is no display to open a window on; 5 when the window is lost.\n";
}

bool parse_desktop_options(int argc, char **argv, desktop_options &options, std::string &error)
{
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--help") {
            options.help = true;
            continue;
        }
        if (option == "--version") {
            options.version = true;
            continue;
        }
        if (option != "--rate" && option != "--dir" && option != "--look") {
            error = "unknown option \"" + option + "\" (scroller --help lists them)";
            return false;
        }
        if (option == "--dir") {
            if (i + 1 >= argc || argv[i + 1][0] == 0) {
                error = "option --dir needs a value: a directory";
                return false;
            }
            options.directory = argv[++i];
            continue;
        }
        if (option == "--look") {
            if (i + 1 >= argc) {
                error = "option --look needs a value: sharp or crt";
                return false;
            }
            const std::string value = argv[++i];
            if (!parse_picture_look(value.c_str(), options.look)) {
                error = "--look is sharp or crt, not \"" + value + "\"";
                return false;
            }
            continue;
        }
        if (i + 1 >= argc) {
            error = "option --rate needs a value: vga or display";
            return false;
        }
        const std::string value = argv[++i];
        if (value == "vga")
            options.rate = frame_rate::vga;
        else if (value == "display")
            options.rate = frame_rate::display;
        else {
            error = "--rate is vga or display, not \"" + value + "\"";
            return false;
        }
    }
    return true;
}
