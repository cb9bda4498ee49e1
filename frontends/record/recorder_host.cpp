#include "frontends/record/recorder_host.h"

#include <stdio.h>

#include "frontends/record/png_file.h"
#include "platform/emulated/machine.h"
#include "scroller/message.h"

namespace {

// The built-in message: 16 glyph columns to a character, one per retrace.
constexpr uint64_t expected_run_retraces = uint64_t{scroll_message_length} * 16;

bool writes_frames(const record_options &options)
{
    return !options.png_directory.empty() || !options.gif.empty() || !options.webp.empty();
}

} // namespace

recorder_host::recorder_host(const record_options &options)
    : options_(options), progress_(writes_frames(options) && !options.quiet, expected_run_retraces)
{
}

bool recorder_host::open_outputs(std::string &error)
{
    return (options_.gif.empty() || gif_.open(options_.gif, error)) &&
           (options_.webp.empty() || webp_.open(options_.webp, error));
}

namespace {

std::string no_frame_error(const record_options &options, const std::string &path)
{
    return "no frame for " + path + ": " +
           (options.frames.ranges.empty() ? "the program ended before its first frame"
                                          : "none of the frames listed came before the program ended");
}

} // namespace

bool recorder_host::finish_outputs(std::string &error)
{
    progress_.clear();
    if ((!options_.gif.empty() && !gif_.has_frames()) || (!options_.webp.empty() && !webp_.has_frames())) {
        error = no_frame_error(options_, !options_.gif.empty() ? options_.gif : options_.webp);
        abandon_outputs();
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
        std::string error;
        if (!options_.png_directory.empty()) {
            char name[32];
            snprintf(name, sizeof name, "/frame-%05llu.png", static_cast<unsigned long long>(retraces_));
            render_display(take_display_snapshot(pc), image_);
            if (!write_png_file(options_.png_directory + name, image_, error))
                throw record_output_error(error);
        }
        if (!options_.gif.empty() && !gif_.add(retraces_, take_display_snapshot(pc), error))
            throw record_output_error(error);
        if (!options_.webp.empty() && !webp_.add(retraces_, take_display_snapshot(pc), error))
            throw record_output_error(error);
    }
    progress_.show(retraces_);
    set_keyboard_flags(pc, options_.keys.flags_after(retraces_), 0);
    frame_clock_advance(pc.clock);
}
