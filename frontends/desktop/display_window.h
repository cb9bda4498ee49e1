// The desktop window that stands for the VGA monitor: the picture at 4:3,
// sharp pixels, black bars around it, resizable, full screen on request.
#pragma once

#include <SDL.h>

#include <functional>
#include <memory>
#include <string>

#include "frontends/common/display_image.h"
#include "frontends/desktop/picture_presenter.h"

class display_window {
public:
    display_window() = default;
    display_window(const display_window &) = delete;
    display_window &operator=(const display_window &) = delete;
    ~display_window();

    // SDL's video is initialised. wants_vsync is asked, with the refresh of
    // the window's display (0 where unknown), whether presents should wait
    // for the display. Returns false with SDL's reason when no window can be
    // opened.
    bool open(const char *title, const std::function<bool(int refresh_hz)> &wants_vsync, std::string &error);

    // The refresh rate of the display the window is on, in whole hertz; 0
    // where SDL doesn't know it (Xvfb, for one).
    int refresh_hz() const;

    // Draws the picture and presents it; with vsync the present waits for
    // the display's next refresh.
    void show(const rgb_image &picture) { presenter_->show(picture); }

    void handle(const SDL_WindowEvent &event);
    void toggle_fullscreen();

    // Vsync was wanted and the renderer waits for it.
    bool paced_by_vsync() const { return vsync_; }

private:
    SDL_Window *window_ = nullptr;
    std::unique_ptr<picture_presenter> presenter_;
    bool vsync_ = false;
};
