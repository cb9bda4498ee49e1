#include "frontends/desktop/display_window.h"

#include <string.h>

#include <filesystem>
#include <system_error>

#include "frontends/desktop/picture_layout.h"

namespace {

int display_refresh_hz(SDL_Window *window)
{
    SDL_DisplayMode mode;
    const int display = SDL_GetWindowDisplayIndex(window);
    return display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 ? mode.refresh_rate : 0;
}

pixel_size usable_screen_size()
{
    SDL_Rect bounds;
    if (SDL_GetDisplayUsableBounds(0, &bounds) != 0)
        return preferred_window_size;
    return {bounds.w, bounds.h};
}

// Graphics hardware shows up as a DRM render node or NVIDIA's device. With
// neither, every renderer draws in software, and finding that out by making
// one costs a tenth of a second of loading Mesa.
bool machine_has_graphics_device()
{
    namespace fs = std::filesystem;
    std::error_code error;
    if (fs::exists("/dev/nvidiactl", error))
        return true;
    for (fs::directory_iterator entry("/dev/dri", error), end; !error && entry != end; entry.increment(error))
        if (entry->path().filename().string().rfind("renderD", 0) == 0)
            return true;
    return false;
}

// An OpenGL renderer on Mesa's software rasterisers (as under Xvfb, or on a
// machine without a GPU driver) burns more CPU than scaling the picture
// directly, and so does SDL's own software renderer.
bool renders_in_software(SDL_Renderer *renderer)
{
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(renderer, &info) != 0 || (info.flags & SDL_RENDERER_ACCELERATED) == 0)
        return true;
    if (strncmp(info.name, "opengl", 6) != 0)
        return false;
    using gl_get_string = const unsigned char *(*)(unsigned name);
    constexpr unsigned gl_renderer = 0x1F01;
    const auto get_string = reinterpret_cast<gl_get_string>(SDL_GL_GetProcAddress("glGetString"));
    const char *name = get_string != nullptr ? reinterpret_cast<const char *>(get_string(gl_renderer)) : nullptr;
    return name != nullptr &&
           (strstr(name, "llvmpipe") != nullptr || strstr(name, "softpipe") != nullptr ||
            strstr(name, "Software Rasterizer") != nullptr);
}

} // namespace

display_window::~display_window()
{
    presenter_.reset();
    if (window_ != nullptr)
        SDL_DestroyWindow(window_);
}

bool display_window::open(const char *title, const std::function<bool(int refresh_hz)> &wants_vsync,
                          std::string &error)
{
    const pixel_size size = initial_window_size(usable_screen_size());
    window_ = SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, size.width, size.height,
                               SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (window_ == nullptr) {
        error = SDL_GetError();
        return false;
    }
    SDL_SetWindowMinimumSize(window_, 320, 240);
    // Keys are only held or not: no text input, no input method popping up.
    SDL_StopTextInput();

    // A renderer named in SDL_RENDER_DRIVER is the user's choice and kept.
    const bool renderer_chosen = SDL_GetHint(SDL_HINT_RENDER_DRIVER) != nullptr;
    const bool want_vsync = wants_vsync(refresh_hz());
    const Uint32 flags = (renderer_chosen ? 0 : SDL_RENDERER_ACCELERATED) | (want_vsync ? SDL_RENDERER_PRESENTVSYNC : 0);
    SDL_Renderer *renderer =
        renderer_chosen || machine_has_graphics_device() ? SDL_CreateRenderer(window_, -1, flags) : nullptr;
    if (renderer != nullptr && (renderer_chosen || !renders_in_software(renderer))) {
        SDL_RendererInfo info;
        vsync_ = want_vsync && SDL_GetRendererInfo(renderer, &info) == 0 && (info.flags & SDL_RENDERER_PRESENTVSYNC);
        presenter_ = make_renderer_presenter(renderer);
        return true;
    }
    if (renderer != nullptr)
        SDL_DestroyRenderer(renderer);
    // The window's own pixels, sent to the X server as they are rather than
    // through yet another renderer.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_GetWindowSurface(window_) == nullptr) {
        error = SDL_GetError();
        return false;
    }
    presenter_ = make_surface_presenter(window_);
    return true;
}

int display_window::refresh_hz() const
{
    return display_refresh_hz(window_);
}

void display_window::handle(const SDL_WindowEvent &event)
{
    if (event.event == SDL_WINDOWEVENT_SIZE_CHANGED || event.event == SDL_WINDOWEVENT_EXPOSED)
        presenter_->window_changed();
}

void display_window::toggle_fullscreen()
{
    const bool fullscreen = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0;
    SDL_SetWindowFullscreen(window_, fullscreen ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
}
