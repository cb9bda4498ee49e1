/*
 * Runs the program on the shared PC in a fixed order, power on, load, run, and words the hint for
 * a missing font.
 */
#include "frontends/common/program_run.h"

#include <limits.h>
#include <unistd.h>

#include "loader/program_image.h"
#include "platform/emulated/machine.h"
#include "shell/driver.h"
#include "shell/font_loader.h"

int power_on_and_run_scroller(pc_host &host)
{
    emulated_pc &pc = the_pc();
    power_on(pc, host);
    load_program_image();
    return run_to_termination(pc, program_entry);
}

std::string font_failure_hint(const std::string &directory)
{
    std::string folder = directory;
    // If getcwd fails, for instance on a path longer than the buffer, the hint names "." instead.
    if (folder.empty()) {
        char current[PATH_MAX];
        folder = getcwd(current, sizeof current) != nullptr ? current : ".";
    }
    return "no " + std::string(font_file_name) + " that can be read in '" + folder +
           "'; name the folder that holds it with --dir";
}
