// scroller-record: the scroller on a software PC, headless, at full speed.
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>

#include <string>

#include "frontends/common/program_run.h"
#include "host/safe_output_file.h"
#include "frontends/record/options.h"
#include "frontends/common/png_file.h"
#include "frontends/record/recorder_host.h"
#include "platform/emulated/machine.h"
#include "scroller_version.h"

namespace {

bool prepare_directory(const std::string &path, std::string &error)
{
    if (mkdir(path.c_str(), 0777) == 0 || errno == EEXIST) {
        struct stat status;
        if (stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode))
            return true;
        error = path + " is not a directory";
        return false;
    }
    error = "can't create " + path + ": " + strerror(errno);
    return false;
}

} // namespace

int main(int argc, char **argv)
{
    record_options options;
    std::string error;
    if (!parse_record_options(argc, argv, options, error)) {
        fprintf(stderr, "scroller-record: %s\nTry 'scroller-record --help'.\n", error.c_str());
        return usage_error_exit_code;
    }
    if (options.help) {
        fputs(record_usage(), stdout);
        return 0;
    }
    if (options.version) {
        print_version("scroller-record");
        return 0;
    }
    int directory = AT_FDCWD;
    if (!options.directory.empty() && (directory = open_current_directory(options.directory, error)) < 0) {
        fprintf(stderr, "scroller-record: %s\n", error.c_str());
        return usage_error_exit_code;
    }
    recorder_host host(options);
    host.set_current_directory(directory);
    if (!options.png_directory.empty() && !prepare_directory(options.png_directory, error)) {
        fprintf(stderr, "scroller-record: %s\n", error.c_str());
        return output_error_exit_code;
    }

    // An interrupted run leaves no partial file behind.
    remove_partial_outputs_on_signals();
    if (!host.open_outputs(error)) {
        fprintf(stderr, "scroller-record: %s\n", error.c_str());
        return output_error_exit_code;
    }
    int return_code;
    try {
        return_code = run_scroller_program(host);
    } catch (const record_output_error &failure) {
        host.abandon_outputs();
        fprintf(stderr, "scroller-record: %s\n", failure.what());
        return output_error_exit_code;
    }
    std::string note;
    if (!host.finish_outputs(return_code, note, error)) {
        fprintf(stderr, "scroller-record: %s\n", error.c_str());
        return output_error_exit_code;
    }
    if (!note.empty())
        fprintf(stderr, "scroller-record: %s\n", note.c_str());

    emulated_pc &pc = the_pc();
    if (!options.final_png.empty()) {
        rgb_image image;
        render_display(take_display_snapshot(pc), image);
        if (!write_png_file(options.final_png, image, error)) {
            fprintf(stderr, "scroller-record: %s\n", error.c_str());
            return output_error_exit_code;
        }
    }
    if (!options.quiet)
        fprintf(stderr, "scroller-record: %llu retraces, mode %02Xh, return code %d\n",
                static_cast<unsigned long long>(host.retraces()), pc.video_mode, return_code);
    return return_code;
}
