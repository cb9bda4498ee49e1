/*
 * Prepares a scratch directory, runs DOSBox on it through the dosbox-session script, and learns
 * how the run went from files left there rather than from DOSBox's exit status. A font has to be
 * written before start() for the program to find it. Once DOSBox runs, polling for the first
 * marker tells when the program is about to start; the return code, the time taken and the
 * screenshots are then read from the same directory.
 */
#include "tests/dos/dosbox_session.h"

#include <algorithm>
#include <thread>

#include "tests/support/files.h"

namespace fs = std::filesystem;
using namespace test_support;

namespace {

constexpr const char *before_marker = "BEFORE.TXT";
constexpr const char *after_marker = "AFTER.TXT";
constexpr const char *return_code_file = "RC.TXT";
constexpr const char *output_file = "OUTPUT.TXT";

} // namespace

dosbox_session::dosbox_session() : dosbox_session(SCROLLER_COM) {}

dosbox_session::dosbox_session(const fs::path &program)
{
    // Throws when the program is missing, so a session that exists has something to run.
    fs::copy_file(program, directory() / "SCROLLER.COM");
    // Made up front because iterating over a missing directory throws: captures() then gives an
    // empty list before the first screenshot.
    fs::create_directory(directory() / "captures");
}

void dosbox_session::write_font(const std::string &bytes)
{
    write_whole(directory() / "FONT.DAT", bytes);
}

bool dosbox_session::start(const dosbox_options &options)
{
    // A picture DOSBox neither scales nor corrects for aspect, so that its
    // screenshots hold the emulated pixels.
    std::vector<std::string> argv{SCROLLER_SCRIPTS "/dosbox-session",
                                  "--cycles",
                                  options.cycles,
                                  "--timed",
                                  "--set",
                                  "dosbox.captures=" + (directory() / "captures").string(),
                                  "--set",
                                  "render.aspect=false",
                                  "--set",
                                  "render.scaler=none"};
    if (!options.machine.empty()) {
        argv.push_back("--set");
        argv.push_back("dosbox.machine=" + options.machine);
    }
    std::vector<environment_change> environment;
    if (!options.display.empty()) {
        argv.push_back("--window");
        environment.push_back({"DISPLAY", options.display});
    }
    argv.push_back(directory().string());
    const std::string program = options.command.empty() ? "SCROLLER.COM" : options.command;
    // The redirection is part of the DOS command, as in "SCROLLER.COM >OUTPUT.TXT". After a
    // command of several lines it applies to the last one.
    argv.push_back(options.redirect_output ? program + " >" + output_file : program);
    return dosbox.start({.argv = argv, .environment = environment});
}

bool dosbox_session::wait_for_program_start(std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!fs::exists(directory() / before_marker)) {
        // The marker is looked for once more on giving up: DOSBox may have written it and ended
        // since the loop's own check, and that still counts as a start.
        if (std::chrono::steady_clock::now() >= deadline || !dosbox.running())
            return fs::exists(directory() / before_marker);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

bool dosbox_session::wait_for_exit(std::chrono::milliseconds timeout)
{
    if (dosbox.wait_for_exit(timeout))
        return true;
    dosbox.stop();
    return false;
}

void dosbox_session::stop()
{
    dosbox.stop();
}

std::optional<int> dosbox_session::return_code() const
{
    const fs::path path = directory() / return_code_file;
    if (!fs::exists(path))
        return std::nullopt;
    // stoi stops at the first character after the number, so a DOS line end does no harm; a file
    // with no number in it throws.
    return std::stoi(read_whole(path));
}

std::optional<double> dosbox_session::program_seconds() const
{
    // DOSBox writes the markers through the host's file system, so their
    // modification times are the host's clock, to the nanosecond.
    const fs::path before = directory() / before_marker;
    const fs::path after = directory() / after_marker;
    // A run killed midway leaves no second marker and so has no duration.
    if (!fs::exists(before) || !fs::exists(after))
        return std::nullopt;
    const auto elapsed = fs::last_write_time(after) - fs::last_write_time(before);
    return std::chrono::duration<double>(elapsed).count();
}

std::string dosbox_session::read_file(const std::string &name) const
{
    return read_whole(directory() / name);
}

std::vector<fs::path> dosbox_session::captures() const
{
    std::vector<fs::path> pictures;
    for (const auto &entry : fs::directory_iterator(directory() / "captures")) {
        if (entry.path().extension() == ".png")
            pictures.push_back(entry.path());
    }
    // Directory iteration has no set order. Sorting by name gives oldest first as long as DOSBox
    // numbers its files upwards.
    std::sort(pictures.begin(), pictures.end());
    return pictures;
}

std::string dosbox_session::log() const
{
    // Why it could not be started, or what it printed.
    return dosbox.error() + dosbox.standard_output() + dosbox.standard_error();
}
