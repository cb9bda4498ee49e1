// One run of the program on the software PC, as DOS would load and start it.
#pragma once

#include "platform/emulated/host.h"

// Powers the PC on, loads a fresh image of the program, runs it to its end
// and returns its return code.
int run_scroller_program(pc_host &host);
