// The recorder's side of the software PC: at each retrace the program waits
// for, write the frame if asked, set the keys the schedule holds, and let
// the next frame begin at once.
#pragma once

#include <stdint.h>

#include <stdexcept>
#include <string>

#include "frontends/common/display_image.h"
#include "frontends/common/posix_host.h"
#include "frontends/record/gif_recording.h"
#include "frontends/record/options.h"
#include "frontends/record/progress_line.h"
#include "frontends/record/webp_recording.h"

// An output file couldn't be written: the run stops.
struct record_output_error : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class recorder_host : public posix_host {
public:
    explicit recorder_host(const record_options &options);

    // Before the run: opens the GIF and the WebP, so a file that can't be
    // made is reported before anything else happens.
    bool open_outputs(std::string &error);
    // After the run: puts them in place. A program that failed before its
    // first frame leaves neither and only a note: its return code is the
    // news.
    bool finish_outputs(int return_code, std::string &note, std::string &error);
    // After a failed run: removes the unfinished ones.
    void abandon_outputs();

    // Keys held before the first retrace.
    void on_power_on(emulated_pc &pc) override;
    void on_retrace_poll(emulated_pc &pc) override;

    uint64_t retraces() const { return retraces_; }

private:
    const record_options &options_;
    uint64_t retraces_ = 0;
    rgb_image image_;
    gif_recording gif_;
    webp_recording webp_;
    progress_line progress_;
};
