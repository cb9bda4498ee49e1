#include "frontends/common/program_run.h"

#include "loader/program_image.h"
#include "platform/emulated/machine.h"
#include "shell/driver.h"

int run_scroller_program(pc_host &host)
{
    emulated_pc &pc = the_pc();
    power_on(pc, host);
    load_program_image();
    return run_program(pc, program_entry);
}
