/*
 * Holds the help text and the table of scroller's own options, in which each row pairs a name with
 * the function that takes its value. The shared command-line code walks the table, and the
 * functions write into the caller's options or set a one-line problem.
 */
#include "frontends/desktop/desktop_options.h"

// Plain text that follows nothing in the code: the defaults it names have to be kept equal to the
// initial values in desktop_options, and its 60 Hz to fallback_refresh_hz, which desktop_host
// reports when the rate is unknown.
const char desktop_usage[] =
    "Usage: scroller [OPTION]...\n"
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
    "  --look sharp      each pixel a block, enlarged by whole multiples, blended\n"
    "                    only where two meet at the window's size (the default)\n"
    "  --look crt        as a VGA monitor showed it: 400 lit scan lines with darker\n"
    "                    gaps, where the picture is 1200 pixels high or more\n"
    "                    (sharp below that, said on stderr for each new size)\n"
    "  --dir DIR         run the program with DIR as its current directory\n"
    "  -h, --help        this text\n"
    "  --version         the version of scroller\n"
    "\n"
    "A value may also follow its option after =, and an option may be cut short\n"
    "where no other begins the same way.\n"
    "F11 or Alt+Enter: full screen. F12 or Ctrl+F5: the frame on screen as\n"
    "scroller-frame-NNNNN.png in the folder scroller started in. Pause or Space:\n"
    "pause and go on; while paused, Right or . runs one frame. Ctrl+Alt held:\n"
    "end the run.\n"
    "Exit codes: the program's return code; 2 for a bad option or --dir; 3 when\n"
    "there is no display to open a window on; 5 when the window is lost.\n";

bool parse_desktop_options(int argc, char **argv, desktop_options &options, std::string &error)
{
    // The functions hold references to the caller's options, so the table is good only while those
    // live; here it goes no further than this call.
    const std::vector<option_row> rows = {
        {"rate", true,
         [&options](const std::string &value, std::string &problem) {
             // The match is exact, so "VGA" is refused too. The check comes before the store, and
             // a refused value leaves the rate as it was.
             if (value != "vga" && value != "display") {
                 problem = "--rate is vga or display, not '" + value + "'";
                 return false;
             }
             // Only the two accepted names get this far, so whatever is not vga is display. A
             // third rate would need a change both here and in the check above.
             options.rate = value == "vga" ? frame_rate::vga : frame_rate::display;
             return true;
         }},
        {"look", true,
         [&options](const std::string &value, std::string &problem) {
             // The parser is handed the option itself to fill in, so there is no separate store as
             // there is for the rate.
             if (!parse_picture_look(value.c_str(), options.look)) {
                 problem = "--look is sharp or crt, not '" + value + "'";
                 return false;
             }
             return true;
         }},
        {"dir", true, value_string(options.directory)},
    };
    // Operands are looked at only once the options have parsed, so an error from the first step is
    // not replaced by one from the second.
    return parse_command_line(argc, argv, rows, options, error) && refuse_operands(options, error);
}
