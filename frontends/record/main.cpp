// scroller-record: the scroller on a software PC, headless, at full speed.
#include <fcntl.h>
#include <stdio.h>

#include <string>

#include "frontends/common/png_file.h"
#include "frontends/common/program_run.h"
#include "frontends/record/options.h"
#include "frontends/record/output_names.h"
#include "frontends/record/recorder_host.h"
#include "host/output_folder.h"
#include "host/safe_output_file.h"
#include "platform/emulated/machine.h"
#include "shell/font_loader.h"

namespace {

// Runs the whole recording and returns the exit code: the scroller's own return code, or a usage
// or output error code if a step here fails. Names are checked before any output is created, and
// the signal cleanup is set up before the outputs are opened.
int record(const record_options &options)
{
    std::string error;
    int directory = AT_FDCWD;
    // AT_FDCWD is itself negative, so the test for failure applies only when a directory was named
    // and opened.
    if (!options.directory.empty() && (directory = open_current_directory(options.directory, error)) < 0)
        return report_failure(usage_error_exit_code, error);
    recorder_host host(options);
    host.set_current_directory(directory);
    if (!check_output_names(options, directory, error))
        return report_failure(usage_error_exit_code, error);
    if (!options.png_directory.empty() && !make_output_folder(options.png_directory, error))
        return report_failure(output_error_exit_code, error);

    // An interrupted run leaves no partial file behind.
    remove_partial_outputs_on_signals();
    if (!host.open_outputs(error))
        return report_failure(output_error_exit_code, error);
    int return_code;
    try {
        // An output failure during the run arrives as an exception, which ends the run early.
        return_code = power_on_and_run_scroller(host);
    } catch (const record_output_error &failure) {
        host.abandon_outputs();
        return report_failure(output_error_exit_code, failure.what());
    }
    // Only adds a hint; the outputs are still finished and the code is still returned.
    if (return_code == font_failure_return_code)
        report_line(font_failure_hint(options.directory));
    std::string note;
    if (!host.finish_outputs(return_code, note, error))
        return report_failure(output_error_exit_code, error);
    if (!note.empty())
        report_line(note);

    // The machine keeps its state after the run, so the PNG and the summary show the display as
    // the scroller left it.
    emulated_pc &pc = the_pc();
    if (!options.final_png.empty()) {
        rgb_image image;
        render_display(take_display_snapshot(pc), image);
        if (!write_png_file(options.final_png, image, error))
            return report_failure(output_error_exit_code, error);
    }
    if (!options.quiet) {
        // A 20-digit count, a two-digit mode and an 11-character return code make 64 characters,
        // which fits.
        char summary[80];
        snprintf(summary, sizeof summary, "%llu retraces, mode %02Xh, return code %d",
                 static_cast<unsigned long long>(host.retraces()), pc.video_mode, return_code);
        report_line(summary);
    }
    return return_code;
}

} // namespace

int main(int argc, char **argv)
{
    return run_host_program({"scroller-record", record_usage}, argc, argv, parse_record_options, record);
}
