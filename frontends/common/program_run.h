// One run of the program on the software PC, as DOS would load and start it.
#pragma once

#include <string>

#include "platform/emulated/host.h"

// Powers the PC on, loads a fresh image of the program, runs it to its end
// and returns its return code.
int power_on_and_run_scroller(pc_host &host);

// What a front end adds on standard error when the run ended with the font
// failure, whose own text the program wrote: where it looked for its font,
// and that --dir names another folder. directory is --dir's, "" for the
// process's own.
std::string font_failure_hint(const std::string &directory);
