// An X server of the test's own (Xvfb, on the first free display) and the
// keyboard of that server, driven with xdotool.
#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "tests/dos/child_process.h"

class virtual_display {
public:
    // Starts Xvfb; on failure `error` says why and the display is not usable.
    explicit virtual_display(const std::filesystem::path &work_directory);
    bool usable() const { return !name.empty(); }
    const std::string &error() const { return failure; }

    // ":N", for DISPLAY.
    const std::string &display() const { return name; }

    // The first window whose title starts with `title`; empty on time-out.
    std::string wait_for_window(const std::string &title, std::chrono::milliseconds timeout);
    // Gives `window` the keyboard focus: the keys below go to it.
    bool focus(const std::string &window);
    bool press(const std::string &keys);     // down and up, e.g. "ctrl+F5"
    bool hold(const std::string &keys);      // down only, e.g. "ctrl alt"
    bool release(const std::string &keys);

private:
    bool xdotool(const std::vector<std::string> &arguments, std::string *output = nullptr);

    std::filesystem::path directory;
    std::unique_ptr<child_process> server;
    std::string name;
    std::string failure;
};

// Why the X tests can't run here; empty when they can.
std::string missing_x_tools();
