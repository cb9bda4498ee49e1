// One run of SCROLLER.COM in DOSBox, in a directory of its own that DOSBox
// mounts as C:. A batch file of ours runs the program between two marker
// files, whose times bound the run, and turns the return code into RC.TXT:
// DOSBox's shell has IF ERRORLEVEL but no %ERRORLEVEL%.
#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "tests/dos/child_process.h"

struct dosbox_options {
    std::string cycles = "fixed 4000";
    bool redirect_output = false;  // the program's standard output to OUTPUT.TXT
    std::string display;           // an X display; empty for no window at all
};

class dosbox_session {
public:
    // A fresh directory holding a copy of SCROLLER.COM.
    dosbox_session();
    ~dosbox_session();
    dosbox_session(const dosbox_session &) = delete;
    dosbox_session &operator=(const dosbox_session &) = delete;

    const std::filesystem::path &directory() const { return folder; }
    void write_font(const std::string &bytes);

    // Writes the configuration and the batch file and starts DOSBox; false
    // (with the reason in log()) when it did not come up.
    bool start(const dosbox_options &options);
    // Waits until the batch file is about to start the program.
    bool wait_for_program_start(std::chrono::milliseconds timeout);
    // False, with DOSBox killed, if it is still running after `timeout`.
    bool wait_for_exit(std::chrono::milliseconds timeout);
    void stop();

    // The program's return code, from RC.TXT; nothing if DOSBox never got there.
    std::optional<int> return_code() const;
    // Seconds from just before the program started to just after it ended.
    std::optional<double> program_seconds() const;
    std::string read_file(const std::string &name) const;
    // The screenshots DOSBox has written (Ctrl+F5), oldest first.
    std::vector<std::filesystem::path> captures() const;
    // DOSBox's own output, for failure messages.
    std::string log() const;

private:
    void write_configuration(const dosbox_options &options) const;
    void write_batch_file(const dosbox_options &options) const;

    std::filesystem::path folder;
    std::unique_ptr<child_process> dosbox;
};

// Random bytes of a font file's size: every glyph pixel a palette index,
// entries past the scroller's 48 included.
std::string random_font(unsigned seed);
