#include "frontends/record/recorder_host.h"

#include <stdio.h>

#include "frontends/common/png_file.h"
#include "frontends/record/output_names.h"
#include "platform/emulated/machine.h"
#include "scroller/frame_loop.h"

namespace {

// What the run is to write of the animations: "GIF", "WebP" or both.
std::string animations_asked(const record_options &options)
{
    if (options.webp.empty())
        return "GIF";
    return options.gif.empty() ? "WebP" : "GIF or WebP";
}

bool writes_frames(const record_options &options)
{
    return !options.png_directory.empty() || !options.gif.empty() || !options.webp.empty();
}

} // namespace

recorder_host::recorder_host(const record_options &options)
    : options_(options), progress_(writes_frames(options) && !options.quiet, full_run_retraces)
{
}

bool recorder_host::open_outputs(std::string &error)
{
    return (options_.gif.empty() || gif_.open(options_.gif, error)) &&
           (options_.webp.empty() || webp_.open(options_.webp, error));
}

bool recorder_host::finish_outputs(int return_code, std::string &note, std::string &error)
{
    progress_.clear();
    const bool animated = !options_.gif.empty() || !options_.webp.empty();
    // The GIF and the WebP take the same frames: either both have some or
    // neither has.
    if (animated && !(options_.gif.empty() ? webp_.has_frames() : gif_.has_frames())) {
        abandon_outputs();
        const std::string &path = options_.gif.empty() ? options_.webp : options_.gif;
        if (return_code != 0) {
            // The program's own failure, its text already shown, is the
            // news; its return code stays the exit code.
            note = "no " + animations_asked(options_) + " written: the program ended with return code " +
                   std::to_string(return_code) + " before a frame for it";
            return true;
        }
        error = "no frame for " + path + ": " +
                (options_.frames.ranges.empty() ? "the program ended before its first frame"
                                                : "none of the frames listed came before the program ended");
        return false;
    }
    if (!options_.gif.empty() && !gif_.finish(error)) {
        webp_.abandon();
        return false;
    }
    return options_.webp.empty() || webp_.finish(error);
}

void recorder_host::abandon_outputs()
{
    progress_.clear();
    gif_.abandon();
    webp_.abandon();
}

void recorder_host::on_power_on(emulated_pc &pc)
{
    set_keyboard_flags(pc, options_.keys.flags_after(0), 0);
}

void recorder_host::on_retrace_poll(emulated_pc &pc)
{
    ++retraces_;
    if (options_.frames.contains(retraces_)) {
        // One snapshot for every output: the GIF counts on seeing the changes
        // of every snapshot taken.
        const display_snapshot display = take_display_snapshot(pc);
        std::string error;
        if (!options_.png_directory.empty()) {
            render_display(display, image_);
            if (!write_png_file(options_.png_directory + "/" + frame_file_name(retraces_), image_, error))
                throw record_output_error(error);
        }
        if (!options_.gif.empty() && !gif_.add(retraces_, display, error))
            throw record_output_error(error);
        if (!options_.webp.empty() && !webp_.add(retraces_, display, error))
            throw record_output_error(error);
    }
    progress_.update(retraces_);
    set_keyboard_flags(pc, options_.keys.flags_after(retraces_), 0);
    frame_clock_advance(pc.clock);
}
