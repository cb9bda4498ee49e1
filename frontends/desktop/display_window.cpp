/*
 * Opens the SDL window and puts pictures in it through a presenter, the way of drawing that open()
 * settled on. open() sizes and creates the window, sets the watchdog on it, then tries presenters
 * in order until one opens. From then on prepare() draws a snapshot through that presenter and
 * show() presents it. Both use presenter_ unchecked, as do set_look() and handle(), so open() must
 * have returned true before them.
 */
#include "frontends/desktop/display_window.h"

#include <stdlib.h>
#include <string.h>

#include "frontends/desktop/lost_display.h"
#include "frontends/desktop/picture_layout.h"
#include "frontends/desktop/picture_presenter.h"
#include "frontends/desktop/renderer_presenter.h"
#include "frontends/desktop/wayland_presenter.h"
#include "frontends/desktop/wayland_room.h"
#include "frontends/desktop/window_surface_presenter.h"
#include "frontends/desktop/window_system.h"
#include "frontends/desktop/x_server_presenter.h"
#include "host/command_line.h"

namespace {

int display_refresh_hz(SDL_Window *window)
{
    SDL_DisplayMode mode;
    const int display = SDL_GetWindowDisplayIndex(window);
    // A negative index is SDL's failure; mode is read only once SDL has filled it in.
    return display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 ? mode.refresh_rate : 0;
}

pixel_size usable_screen_size()
{
    // SDL's usable bounds on Wayland are the whole output, panels and all.
    const char *driver = SDL_GetCurrentVideoDriver();
    if (driver != nullptr && strcmp(driver, "wayland") == 0)
        if (const std::optional<pixel_size> room = wayland_room_for_a_window())
            return *room;
    SDL_Rect bounds;
    if (SDL_GetDisplayUsableBounds(0, &bounds) != 0)
        return preferred_window_size;
    return {bounds.w, bounds.h};
}

// The presenter SCROLLER_PRESENTER names, for measuring one against
// another: false for a name that is none of them.
bool named_presenter(const char *name, presenter_kind &kind)
{
    static const struct {
        const char *name;
        presenter_kind kind;
    } names[] = {{"x-server", presenter_kind::x_server},
                 {"wayland", presenter_kind::wayland},
                 {"window-surface", presenter_kind::window_surface},
                 {"renderer", presenter_kind::renderer}};
    for (const auto &entry : names)
        if (strcmp(name, entry.name) == 0) {
            // Written only on a match, so the caller may read kind only after true.
            kind = entry.kind;
            return true;
        }
    return false;
}

} // namespace

std::vector<presenter_kind> presenter_order(bool renderer_named, bool vsync_wanted)
{
    using kind = presenter_kind;
    std::vector<kind> order;
    if (renderer_named || vsync_wanted)
        order.push_back(kind::renderer);
    // The renderer can stand in the list twice: with vsync wanted it is tried first, and again at
    // the end, where open() passes last_resort as true.
    order.insert(order.end(), {kind::x_server, kind::wayland, kind::window_surface, kind::renderer});
    return order;
}

// Defined here rather than in the header because the unique_ptr member needs picture_presenter to
// be a complete type.
display_window::display_window() = default;

display_window::~display_window()
{
    // The order matters: the watchdog lets go of the window before it is destroyed, and the
    // presenter, opened on that window, goes before it too. Left to the member's own destructor,
    // the presenter would outlive the window.
    watchdog_.stop();
    presenter_.reset();
    if (window_ != nullptr)
        SDL_DestroyWindow(window_);
}

bool display_window::open(const char *title, const std::function<bool(int refresh_hz)> &wants_vsync,
                          std::string &error)
{
    const pixel_size size = initial_window_size(usable_screen_size());
    title_ = title;
    auto create = [&] {
        return SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, size.width, size.height,
                                SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    };
    window_ = create();
    if (const unsigned long visual = x11_screen_visual_instead(window_)) {
        SDL_DestroyWindow(window_);
        // SDL reads this hint when it creates a window, so a window on the wrong visual is
        // destroyed and made again.
        SDL_SetHint(SDL_HINT_VIDEO_X11_WINDOW_VISUALID, std::to_string(visual).c_str());
        window_ = create();
    }
    if (window_ == nullptr) {
        error = SDL_GetError();
        return false;
    }
    // Only now is the window the final one; the first may have been replaced above.
    watchdog_.watch(window_);
    SDL_SetWindowMinimumSize(window_, smallest_window_size.width, smallest_window_size.height);
    // Keys are only held or not: no text input, no input method popping up.
    SDL_StopTextInput();

    const bool want_vsync = wants_vsync(refresh_hz());
    const char *chosen = getenv("SCROLLER_PRESENTER");
    // Left unset without SCROLLER_PRESENTER, and read below only where a name was matched.
    presenter_kind kind;
    if (chosen != nullptr && !named_presenter(chosen, kind)) {
        error = "SCROLLER_PRESENTER is none of x-server, wayland, window-surface and renderer";
        return false;
    }
    // A presenter chosen is the only one tried.
    const bool renderer_named = SDL_GetHint(SDL_HINT_RENDER_DRIVER) != nullptr || chosen != nullptr;
    // On Wayland the compositor's frame callbacks pace the window's own
    // presenter as vsync would: no renderer is needed for it.
    const char *driver = SDL_GetCurrentVideoDriver();
    const bool on_wayland = driver != nullptr && strcmp(driver, "wayland") == 0;
    // SCROLLER_PRESENTER=wayland gives a list of one, so that presenter is tried as the last
    // resort at once. Otherwise vsync puts the renderer first except on Wayland, while want_vsync
    // itself still reaches each presenter tried.
    const std::vector<presenter_kind> order = chosen != nullptr
                                                  ? std::vector<presenter_kind>{kind}
                                                  : presenter_order(renderer_named, want_vsync && !on_wayland);
    for (size_t i = 0; i < order.size(); ++i) {
        std::string refusal;
        if (open_presenter(order[i], renderer_named, want_vsync, i + 1 == order.size(), refusal))
            return true;
        // No other way on an X server draws the picture better than its own
        // drawing can: on a visual that can't, the picture is not shown,
        // unless a renderer is asked for.
        if (!refusal.empty() && !renderer_named) {
            error = refusal;
            screen_refused_ = true;
            return false;
        }
    }
    // Each presenter failed without a refusal that ends the search, so SDL's last error is the
    // reason given. The window stays until the destructor.
    error = SDL_GetError();
    return false;
}

bool display_window::open_presenter(presenter_kind kind, bool renderer_named, bool want_vsync, bool last_resort,
                                    std::string &refusal)
{
    switch (kind) {
    case presenter_kind::renderer:
        presenter_ = open_renderer_presenter(window_, {renderer_named, want_vsync, last_resort}, vsync_);
        break;
    case presenter_kind::x_server:
        // The one case that passes refusal on, so only the X server's presenter can end the search
        // early in open().
        presenter_ = open_x_server_presenter(window_, refusal);
        break;
    case presenter_kind::wayland:
        presenter_ = open_wayland_presenter(window_, want_vsync);
        // Cleared again if this presenter fails to open, so that paced_by_vsync() doesn't claim a
        // pace for a later one.
        vsync_ = want_vsync && presenter_ != nullptr;
        break;
    case presenter_kind::window_surface:
        presenter_ = open_window_surface_presenter(window_);
        break;
    }
    return presenter_ != nullptr;
}

void display_window::prepare(const display_snapshot &display)
{
    presenter_->prepare(display);
    say_if_the_look_falls_back();
}

void display_window::show()
{
    presenter_->show();
}

pixel_size display_window::window_size() const
{
    pixel_size size = presenter_->window_size();
    // Until the presenter has a size of its own, SDL's is used, in pixels rather than screen units
    // because the window allows high DPI.
    if (size.width <= 0 || size.height <= 0)
        SDL_GetWindowSizeInPixels(window_, &size.width, &size.height);
    return size;
}

void display_window::say_if_the_look_falls_back()
{
    if (look_ != picture_look::crt)
        return;
    // Returns before anything below can make the note due again, so it is said once however many
    // pictures follow.
    if (!presenter_->draws_crt()) {
        if (look_note_due_)
            report_line("the crt look needs a screen of true colour; through this one's colour map it is sharp");
        look_note_due_ = false;
        return;
    }
    const int rows = letterbox_4_3(window_size()).height;
    // The new size may come some pictures after the toggle, so the flag waits for it. With 400
    // rows noted, a toggle changes nothing while rows stay 400; at 1080 the note is due again and
    // the flag is spent. Dragging the window from 400 to 500 rows without a toggle doesn't make it
    // due.
    if (full_screen_toggled_ && rows != rows_noted_) {
        look_note_due_ = true;
        full_screen_toggled_ = false;
    }
    rows_noted_ = rows;
    // A picture really drawn in crt makes the note due for the next time it falls back.
    if (drawn_look(look_, rows) == picture_look::crt) {
        look_note_due_ = true;
        return;
    }
    if (!look_note_due_)
        return;
    report_line(crt_fallback_note(rows).text);
    look_note_due_ = false;
}

void display_window::set_look(picture_look look)
{
    look_ = look;
    presenter_->set_look(look);
}

void display_window::set_paused(bool paused)
{
    SDL_SetWindowTitle(window_, (paused ? title_ + " (paused)" : title_).c_str());
}

int display_window::refresh_hz() const
{
    return display_refresh_hz(window_);
}

void display_window::handle(const SDL_WindowEvent &event)
{
    // SIZE_CHANGED also comes for changes the program makes itself, such as full screen, where
    // RESIZED would not.
    if (event.event == SDL_WINDOWEVENT_SIZE_CHANGED || event.event == SDL_WINDOWEVENT_EXPOSED)
        presenter_->window_changed();
}

void display_window::exit_if_lost() const
{
    exit_if_the_wayland_connection_failed(window_);
}

void display_window::toggle_fullscreen()
{
    // SDL_WINDOW_FULLSCREEN_DESKTOP contains this bit, so the test holds for the mode set below.
    const bool fullscreen = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0;
    full_screen_toggled_ = true;
    SDL_SetWindowFullscreen(window_, fullscreen ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
}
