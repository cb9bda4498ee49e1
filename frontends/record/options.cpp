#include "frontends/record/options.h"

#include <string.h>

const char *record_usage()
{
    return "Usage: scroller-record [OPTION]...\n"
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
           "  --help            this text\n"
           "  --version         the version of scroller-record\n"
           "\n"
           "Frame n is the picture at the n-th vertical retrace the program waits for.\n"
           "Exit codes: the program's return code; 2 for a bad option or --dir; 4 when\n"
           "an output file can't be written, or --gif or --webp got no frame; 128 + n\n"
           "when signal n interrupts the run (the file being written is removed).\n";
}

bool parse_record_options(int argc, char **argv, record_options &options, std::string &error)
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
        if (option == "--quiet") {
            options.quiet = true;
            continue;
        }
        const bool takes_value = option == "--png" || option == "--frames" || option == "--final-png" ||
                                 option == "--gif" || option == "--webp" || option == "--keys" ||
                                 option == "--dir";
        if (!takes_value) {
            error = "unknown option \"" + option + "\"";
            return false;
        }
        if (i + 1 >= argc || argv[i + 1][0] == 0) {
            error = "option " + option + " needs a value";
            return false;
        }
        const std::string value = argv[++i];
        if (option == "--png")
            options.png_directory = value;
        else if (option == "--final-png")
            options.final_png = value;
        else if (option == "--gif")
            options.gif = value;
        else if (option == "--webp")
            options.webp = value;
        else if (option == "--dir")
            options.directory = value;
        else if (option == "--frames" && !parse_frame_list(value, options.frames, error))
            return false;
        else if (option == "--keys" && !parse_key_schedule(value, options.keys, error))
            return false;
    }
    return true;
}
