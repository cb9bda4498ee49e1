#include "tests/dos/dosbox_session.h"

#include <algorithm>
#include <sstream>
#include <thread>

#include "tests/support/files.h"

namespace fs = std::filesystem;
using namespace test_support;

namespace {

constexpr const char *before_marker = "BEFORE.TXT";
constexpr const char *after_marker = "AFTER.TXT";
constexpr const char *return_code_file = "RC.TXT";
constexpr const char *output_file = "OUTPUT.TXT";
constexpr int start_attempts = 3;

void write_dos_text(const fs::path &path, const std::string &lines)
{
    std::string text;
    for (char c : lines) {
        if (c == '\n')
            text += '\r';
        text += c;
    }
    write_whole(path, text);
}

} // namespace

dosbox_session::dosbox_session() : dosbox_session(SCROLLER_COM) {}

dosbox_session::dosbox_session(const fs::path &program)
{
    fs::copy_file(program, directory() / "SCROLLER.COM");
    fs::create_directory(directory() / "captures");
}

void dosbox_session::write_font(const std::string &bytes)
{
    write_whole(directory() / "FONT.DAT", bytes);
}

void dosbox_session::write_configuration(const dosbox_options &options) const
{
    // A 386 without sound, and a picture DOSBox neither scales nor corrects
    // for aspect, so that its screenshots hold the emulated pixels.
    std::ostringstream configuration;
    configuration << "[sdl]\n"
                     "fullscreen=false\n"
                     "output=surface\n"
                     "[dosbox]\n"
                     "machine=svga_s3\n"
                     "captures="
                  << (directory() / "captures").string()
                  << "\n"
                     "[render]\n"
                     "frameskip=0\n"
                     "aspect=false\n"
                     "scaler=none\n"
                     "[cpu]\n"
                     "core=normal\n"
                     "cputype=386\n"
                     "cycles="
                  << options.cycles
                  << "\n"
                     "[mixer]\n"
                     "nosound=true\n"
                     "[speaker]\n"
                     "pcspeaker=false\n"
                     "[autoexec]\n"
                     "mount c \""
                  << directory().string()
                  << "\"\n"
                     "c:\n"
                     "call RUN.BAT\n"
                     "exit\n";
    write_whole(directory() / "dosbox.conf", configuration.str());
}

void dosbox_session::write_batch_file(const dosbox_options &options) const
{
    // The return code is found by IF ERRORLEVEL n, true for codes of n or
    // more, tried from 255 down: the first that holds names it. A redirection
    // on an IF line is opened whether the IF holds or not, so each code has a
    // line of its own to jump to.
    std::ostringstream batch;
    batch << "@ECHO OFF\n"
          << "ECHO before>" << before_marker << "\n"
          << "SCROLLER.COM" << (options.redirect_output ? std::string(" >") + output_file : "") << "\n"
          << "ECHO after>" << after_marker << "\n";
    for (int code = 255; code > 0; --code)
        batch << "IF ERRORLEVEL " << code << " GOTO RC" << code << "\n";
    for (int code = 0; code <= 255; ++code)
        batch << ":RC" << code << "\nECHO " << code << ">" << return_code_file << "\nGOTO END\n";
    batch << ":END\n";
    write_dos_text(directory() / "RUN.BAT", batch.str());
}

bool dosbox_session::start(const dosbox_options &options)
{
    write_configuration(options);
    write_batch_file(options);
    std::vector<environment_change> environment{{"HOME", directory().string()}, {"SDL_AUDIODRIVER", "dummy"}};
    if (options.display.empty()) {
        environment.push_back({"SDL_VIDEODRIVER", "dummy"});
    } else {
        environment.push_back({"SDL_VIDEODRIVER", "x11"});
        environment.push_back({"DISPLAY", options.display});
    }
    // SDL 1.2 now and then fails to open a fresh X display (EAGAIN from the
    // connection); DOSBox then ends at once with this message, and a second
    // try succeeds.
    for (int attempt = 1; attempt <= start_attempts; ++attempt) {
        if (!dosbox.start({.argv = {"dosbox", "-conf", (directory() / "dosbox.conf").string()},
                           .environment = environment}))
            return false;
        if (!dosbox.wait_for_exit(std::chrono::seconds(2)))
            return true;
        if (log().find("Couldn't open X11 display") == std::string::npos)
            return fs::exists(directory() / before_marker);
    }
    return false;
}

bool dosbox_session::wait_for_program_start(std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!fs::exists(directory() / before_marker)) {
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
    return std::stoi(read_whole(path));
}

std::optional<double> dosbox_session::program_seconds() const
{
    // DOSBox writes the markers through the host's file system, so their
    // modification times are the host's clock, to the nanosecond.
    const fs::path before = directory() / before_marker;
    const fs::path after = directory() / after_marker;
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
    std::sort(pictures.begin(), pictures.end());
    return pictures;
}

std::string dosbox_session::log() const
{
    // Why it could not be started, or what it printed.
    return dosbox.error() + dosbox.standard_output() + dosbox.standard_error();
}
