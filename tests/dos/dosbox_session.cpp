#include "tests/dos/dosbox_session.h"

#include <stdlib.h>

#include <algorithm>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;

namespace {

constexpr const char *before_marker = "BEFORE.TXT";
constexpr const char *after_marker = "AFTER.TXT";
constexpr const char *return_code_file = "RC.TXT";
constexpr const char *output_file = "OUTPUT.TXT";
constexpr const char *log_file = "dosbox.log";
constexpr int start_attempts = 3;

std::string file_contents(const fs::path &path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void write_dos_text(const fs::path &path, const std::string &lines)
{
    std::string text;
    for (char c : lines) {
        if (c == '\n')
            text += '\r';
        text += c;
    }
    std::ofstream(path, std::ios::binary) << text;
}

} // namespace

std::string random_font(unsigned seed)
{
    std::mt19937 generator(seed);
    std::string bytes(16786, 0);
    for (char &b : bytes)
        b = static_cast<char>(generator());
    return bytes;
}

dosbox_session::dosbox_session()
{
    const std::string pattern = (fs::temp_directory_path() / "scroller-dosbox-XXXXXX").string();
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back(0);
    if (mkdtemp(name.data()) == nullptr)
        throw std::runtime_error("can't make a temporary directory");
    folder = name.data();
    fs::copy_file(SCROLLER_COM, folder / "SCROLLER.COM");
    fs::create_directory(folder / "captures");
}

dosbox_session::~dosbox_session()
{
    dosbox.reset();
    std::error_code ignored;
    fs::remove_all(folder, ignored);
}

void dosbox_session::write_font(const std::string &bytes)
{
    std::ofstream(folder / "FONT.DAT", std::ios::binary) << bytes;
}

void dosbox_session::write_configuration(const dosbox_options &options) const
{
    // A 386 without sound, and a picture DOSBox neither scales nor corrects
    // for aspect, so that its screenshots hold the emulated pixels.
    std::ofstream(folder / "dosbox.conf") << "[sdl]\n"
                                             "fullscreen=false\n"
                                             "output=surface\n"
                                             "[dosbox]\n"
                                             "machine=svga_s3\n"
                                             "captures="
                                          << (folder / "captures").string()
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
                                          << folder.string()
                                          << "\"\n"
                                             "c:\n"
                                             "call RUN.BAT\n"
                                             "exit\n";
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
    write_dos_text(folder / "RUN.BAT", batch.str());
}

bool dosbox_session::start(const dosbox_options &options)
{
    write_configuration(options);
    write_batch_file(options);
    environment_changes environment{{"HOME", folder.string()}, {"SDL_AUDIODRIVER", "dummy"}};
    if (options.display.empty()) {
        environment["SDL_VIDEODRIVER"] = "dummy";
    } else {
        environment["SDL_VIDEODRIVER"] = "x11";
        environment["DISPLAY"] = options.display;
    }
    // SDL 1.2 now and then fails to open a fresh X display (EAGAIN from the
    // connection); DOSBox then ends at once with this message, and a second
    // try succeeds.
    for (int attempt = 1; attempt <= start_attempts; ++attempt) {
        fs::remove(folder / log_file);
        dosbox = std::make_unique<child_process>(std::vector<std::string>{"dosbox", "-conf", (folder / "dosbox.conf").string()},
                                                 environment, folder / log_file);
        if (!dosbox->wait_for_exit(std::chrono::seconds(2)))
            return true;
        if (log().find("Couldn't open X11 display") == std::string::npos)
            return fs::exists(folder / before_marker);
    }
    return false;
}

bool dosbox_session::wait_for_program_start(std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!fs::exists(folder / before_marker)) {
        if (std::chrono::steady_clock::now() >= deadline || !dosbox->running())
            return fs::exists(folder / before_marker);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

bool dosbox_session::wait_for_exit(std::chrono::milliseconds timeout)
{
    if (dosbox->wait_for_exit(timeout))
        return true;
    dosbox->kill_now();
    return false;
}

void dosbox_session::stop()
{
    dosbox->kill_now();
}

std::optional<int> dosbox_session::return_code() const
{
    const fs::path path = folder / return_code_file;
    if (!fs::exists(path))
        return std::nullopt;
    return std::stoi(file_contents(path));
}

std::optional<double> dosbox_session::program_seconds() const
{
    // DOSBox writes the markers through the host's file system, so their
    // modification times are the host's clock, to the nanosecond.
    const fs::path before = folder / before_marker;
    const fs::path after = folder / after_marker;
    if (!fs::exists(before) || !fs::exists(after))
        return std::nullopt;
    const auto elapsed = fs::last_write_time(after) - fs::last_write_time(before);
    return std::chrono::duration<double>(elapsed).count();
}

std::string dosbox_session::read_file(const std::string &name) const
{
    return file_contents(folder / name);
}

std::vector<fs::path> dosbox_session::captures() const
{
    std::vector<fs::path> pictures;
    for (const auto &entry : fs::directory_iterator(folder / "captures")) {
        if (entry.path().extension() == ".png")
            pictures.push_back(entry.path());
    }
    std::sort(pictures.begin(), pictures.end());
    return pictures;
}

std::string dosbox_session::log() const
{
    return file_contents(folder / log_file);
}
