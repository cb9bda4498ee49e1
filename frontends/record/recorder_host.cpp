#include "frontends/record/recorder_host.h"

#include <stdio.h>

#include "frontends/record/png_file.h"
#include "platform/emulated/machine.h"

recorder_host::recorder_host(const record_options &options) : options_(options) {}

void recorder_host::on_power_on(emulated_pc &pc)
{
    set_keyboard_flags(pc, options_.keys.flags_after(0), 0);
}

void recorder_host::on_retrace_poll(emulated_pc &pc)
{
    ++retraces_;
    if (!options_.png_directory.empty() && options_.frames.contains(retraces_)) {
        char name[32];
        snprintf(name, sizeof name, "/frame-%05llu.png", static_cast<unsigned long long>(retraces_));
        render_display(take_display_snapshot(pc), image_);
        std::string error;
        if (!write_png_file(options_.png_directory + name, image_, error))
            throw record_output_error(error);
    }
    set_keyboard_flags(pc, options_.keys.flags_after(retraces_), 0);
    frame_clock_advance(pc.clock);
}
