// One run of SCROLLER.COM in DOSBox, through scripts/dosbox-session --timed,
// in a directory of its own that DOSBox mounts as C:: two marker files bound
// the run, and RC.TXT holds the program's return code.
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/temporary_directory.h"

struct dosbox_options {
    std::string cycles = "fixed 4000";
    std::string machine;           // DOSBox's machine=; empty for its S3 VGA
    bool redirect_output = false;  // the program's standard output to OUTPUT.TXT
    std::string display;           // an X display; empty for no window at all
    // The DOS lines that start the program, from C:\; empty for SCROLLER.COM.
    std::string command;
};

class dosbox_session {
public:
    // A fresh directory holding a copy of the built SCROLLER.COM, or of
    // another.
    dosbox_session();
    explicit dosbox_session(const std::filesystem::path &program);

    const std::filesystem::path &directory() const { return scratch.path(); }
    void write_font(const std::string &bytes);

    // Starts DOSBox; false (with the reason in log()) when it can't be run.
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
    test_support::temporary_directory scratch{"scroller-dosbox"};
    test_support::child_process dosbox; // ended before its directory goes
};
