// The desktop window that stands for the VGA monitor: the picture at 4:3,
// pixels enlarged by whole multiples, black bars around it, resizable, full
// screen on request.
#pragma once

#include <SDL.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "frontends/common/crt_look.h"
#include "frontends/desktop/connection_watchdog.h"
#include "frontends/desktop/picture_layout.h"
#include "platform/emulated/machine.h"

// The ways a picture can reach the window, each in a file of its own.
enum class presenter_kind {
    // An SDL renderer (renderer_presenter.h): the GPU scales, where there is
    // one, and only it can wait for the display's vsync.
    renderer,
    // The X server's own drawing (x_server_presenter.h): the CPU scales each
    // changed row once and the server repeats it down the rows that show it.
    x_server,
    // The Wayland compositor's shared memory (wayland_presenter.h): the CPU
    // scales the changed rows into it.
    wayland,
    // The window's pixels as SDL gives them (window_surface_presenter.h):
    // the CPU scales the changed rows into them, every row written.
    window_surface,
};

// The order to try them in. A renderer named in SDL_RENDER_DRIVER is the
// user's choice, and vsync needs one (one that can't wait for the display
// is given up while there is something else to try). Otherwise the X
// server, where the window is on one: the picture's few changing rows cost
// it less than a renderer even with a GPU, and under Xvfb, a remote display
// or Mesa's software rasteriser far less. Then the compositor's memory on
// Wayland, the window's pixels elsewhere, and last whatever renderer SDL
// has, for a system with none of those.
std::vector<presenter_kind> presenter_order(bool renderer_named, bool vsync_wanted);

class picture_presenter;

class display_window {
public:
    display_window();
    display_window(const display_window &) = delete;
    display_window &operator=(const display_window &) = delete;
    ~display_window();

    // SDL's video is initialised. wants_vsync is asked, with the refresh of
    // the window's display (0 where unknown), whether presents should wait
    // for the display. Returns false with SDL's reason when no window can be
    // opened (with no window at all, or on a screen none can draw on:
    // screen_refused() says which).
    bool open(const char *title, const std::function<bool(int refresh_hz)> &wants_vsync, std::string &error);

    // The refresh rate of the display the window is on, in whole hertz; 0
    // where SDL doesn't know it (Xvfb, for one).
    int refresh_hz() const;

    // Draws the snapshot and presents it; with vsync the present waits for
    // the display's next refresh.
    void present(const display_snapshot &display)
    {
        prepare(display);
        show();
    }
    // The same in two steps: the drawing, ahead of the frame's time, and
    // the present at it, which does only what must wait.
    void prepare(const display_snapshot &display);
    void show();

    void handle(const SDL_WindowEvent &event);
    // SDL says quit: where that is for a lost connection, exits with the
    // lost window's code (lost_display.h).
    void exit_if_lost() const;
    void toggle_fullscreen();
    // The look of the picture from the next one on. Where the window has
    // no room for crt, the picture is sharp, and the first such picture
    // says so on stderr.
    void set_look(picture_look look);
    // The title says when the run is paused.
    void set_paused(bool paused);

    // A window was made, but on an X screen whose visual none of the ways
    // to draw can use: open's error names it.
    bool screen_refused() const { return screen_refused_; }

    // Vsync was wanted and the renderer waits for it.
    bool paced_by_vsync() const { return vsync_; }

private:
    bool open_presenter(presenter_kind kind, bool renderer_named, bool want_vsync, bool last_resort,
                        std::string &refusal);
    // The window's size as the picture is laid out for it.
    pixel_size window_size() const;
    // In the crt look, the note where the picture is sharp instead, once
    // for each size it falls back at: the first, then after each picture
    // drawn in the look, or a change of size that going full screen or back
    // brought.
    void say_if_the_look_falls_back();

    std::string title_;
    SDL_Window *window_ = nullptr;
    connection_watchdog watchdog_; // from the window's creation to its end
    std::unique_ptr<picture_presenter> presenter_;
    bool vsync_ = false;
    bool screen_refused_ = false;
    picture_look look_ = picture_look::sharp;
    bool look_note_due_ = true;
    bool full_screen_toggled_ = false; // the note is due again at the next size
    int rows_noted_ = 0;               // the picture's height when last looked at
};
