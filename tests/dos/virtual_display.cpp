/*
 * Runs an X server as a child process and drives it by starting xdotool once for each command. The
 * constructor reads the server's display number from a pipe and stores it as the name, which each
 * xdotool run then gets as DISPLAY. When the start fails, the name stays empty and the failure
 * text is set, so usable() has to be checked before commands are sent.
 */
#include "tests/dos/virtual_display.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <thread>

namespace {

constexpr auto command_timeout = std::chrono::seconds(10);

// Reads the display number Xvfb writes to its -displayfd once it accepts
// connections.
std::string read_display_number(int fd, std::chrono::milliseconds timeout)
{
    std::string number;
    pollfd waiting{fd, POLLIN, 0};
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        if (poll(&waiting, 1, 100) <= 0)
            continue;
        char c;
        // End of file, a read error or the newline ends the number; whatever came before is
        // returned, so an empty string means that nothing arrived.
        if (read(fd, &c, 1) != 1 || c == '\n')
            break;
        number += c;
    }
    return number;
}

// xdotool's keydown and keyup take each key as an argument of its own.
std::vector<std::string> key_command(const std::string &command, const std::string &keys)
{
    std::vector<std::string> arguments{command};
    for (size_t start = 0; start < keys.size();) {
        // Without a further space find gives npos, and the minimum turns that into the end of the
        // string. For "ctrl alt" the pieces are 0 to 4 and 5 to 8, and start then passes the end.
        const size_t end = std::min(keys.find(' ', start), keys.size());
        arguments.push_back(keys.substr(start, end - start));
        start = end + 1;
    }
    return arguments;
}

} // namespace

std::string missing_x_tools()
{
    for (const char *tool : {"Xvfb", "xdotool"}) {
        if (!program_in_path(tool))
            return std::string(tool) + " is not installed (scripts/install-deps test installs it)";
    }
    return "";
}

virtual_display::virtual_display(const std::filesystem::path &work_directory) : directory(work_directory)
{
    int pipe_ends[2];
    if (pipe2(pipe_ends, O_CLOEXEC) != 0) {
        failure = "no pipe for Xvfb's display number";
        return;
    }
    server = std::make_unique<child_process>(
        std::vector<std::string>{"Xvfb", "-displayfd", std::to_string(pipe_ends[1]), "-screen", "0", "1024x768x24",
                                 "-nolisten", "tcp", "-noreset"},
        environment_changes{}, directory / "xvfb.log", pipe_ends[1]);
    // With this process's copy of the write end closed, an Xvfb that exits early can give end of
    // file instead of a wait for the whole 15 seconds.
    close(pipe_ends[1]);
    const std::string number = read_display_number(pipe_ends[0], std::chrono::seconds(15));
    close(pipe_ends[0]);
    if (number.empty()) {
        failure = "Xvfb did not start (see xvfb.log)";
        server.reset();
        return;
    }
    name = ":" + number;
}

bool virtual_display::xdotool(const std::vector<std::string> &arguments, std::string *output)
{
    std::vector<std::string> argv{"xdotool"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    const auto printed = run_to_end(argv, {{"DISPLAY", name}}, directory / "xdotool.out", command_timeout);
    if (printed && output)
        *output = *printed;
    return printed.has_value();
}

std::string virtual_display::wait_for_window(const std::string &title, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        std::string windows;
        // xdotool takes the title as a pattern, which ^ ties to its start, and prints one window
        // id a line; a failed search counts as not there yet and is tried again.
        if (xdotool({"search", "--name", "^" + title}, &windows) && !windows.empty())
            return windows.substr(0, windows.find('\n'));
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return "";
}

bool virtual_display::focus(const std::string &window)
{
    return xdotool({"windowfocus", window});
}

bool virtual_display::press(const std::string &keys)
{
    // The whole chord is one argument here, where hold and release split at spaces.
    return xdotool({"key", keys});
}

bool virtual_display::hold(const std::string &keys)
{
    return xdotool(key_command("keydown", keys));
}

bool virtual_display::release(const std::string &keys)
{
    return xdotool(key_command("keyup", keys));
}
