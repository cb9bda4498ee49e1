/*
 * Holds the help text and fills record_options from the command line. Each option is a row with
 * its name, whether it takes a value, and a function that stores the value straight into the
 * options. The frame list and the key schedule go through their own parsers, which can refuse a
 * value with a message.
 */
#include "frontends/record/options.h"

// Nothing ties this text to the code, so a change elsewhere has to be repeated here by hand: the
// rows below, the key names in key_schedule.cpp, and the exit codes, such as 4 for
// output_error_exit_code.
const char record_usage[] =
    "Usage: scroller-record [OPTION]...\n"
    "Runs the scroller on a software PC, headless and at full speed, in the\n"
    "current directory (which holds its \"font.dat\"). Standard output is the\n"
    "program's; the exit code is its return code.\n"
    "\n"
    "  --dir DIR         run the program with DIR as its current directory;\n"
    "                    output paths stay relative to this one\n"
    "  --png DIR         write frame n as DIR/frame-NNNNN.png (320 x 400 RGB)\n"
    "  --frames LIST     which frames --png, --gif and --webp take, e.g.\n"
    "                    1,16,500-510 (default: all)\n"
    "  --final-png FILE  write the display as it stands when the program ends\n"
    "  --gif FILE        write the run as a looping animated GIF that plays at the\n"
    "                    VGA's speed: every other frame, 35 a second; with --frames,\n"
    "                    of the frames listed, each shown until the next one kept\n"
    "  --webp FILE       write the run as a looping lossless animated WebP of every\n"
    "                    frame at the VGA's speed; with --frames, of the frames\n"
    "                    listed, each shown until the next one\n"
    "  --keys SCHEDULE   keys held, as N:KEYS,... from the N-th retrace on;\n"
    "                    KEYS is none or names joined by + from ctrl, alt,\n"
    "                    lshift, rshift, scrolllock, numlock, capslock, insert\n"
    "  --quiet           no summary or progress line on standard error\n"
    "  -h, --help        this text\n"
    "  --version         the version of scroller-record\n"
    "\n"
    "A value may also follow its option after =, and an option may be cut short\n"
    "where no other begins the same way.\n"
    "No two outputs may name one file, and none may name the font.\n"
    "Frame n is the picture at the n-th vertical retrace the program waits for.\n"
    "Exit codes: the program's return code; 2 for a bad option or --dir, or\n"
    "outputs that name one file or the font; 4 when an output file can't be\n"
    "written, or --gif or --webp got no frame; 128 + n when signal n\n"
    "interrupts the run (the file being written is removed).\n";

bool parse_record_options(int argc, char **argv, record_options &options, std::string &error)
{
    // The rows hold references into options, so they must not outlive it, and values stored before
    // a bad argument stay there when parsing fails.
    const std::vector<option_row> rows = {
        {"dir", true, value_string(options.directory)},
        {"png", true, value_string(options.png_directory)},
        {"frames", true,
         [&options](const std::string &value, std::string &problem) {
             // The parser's result is passed on as it is: false refuses the option, with the
             // reason in problem.
             return parse_frame_list(value, options.frames, problem);
         }},
        {"final-png", true, value_string(options.final_png)},
        {"gif", true, value_string(options.gif)},
        {"webp", true, value_string(options.webp)},
        {"keys", true,
         [&options](const std::string &value, std::string &problem) {
             return parse_key_schedule(value, options.keys, problem);
         }},
        {"quiet", false, set_flag(options.quiet)},
    };
    // Operands are looked at only when the options parsed well, so error keeps the first problem
    // found. The program takes no arguments, hence none are accepted here.
    return parse_command_line(argc, argv, rows, options, error) && refuse_operands(options, error);
}
