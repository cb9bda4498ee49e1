/*
 * Asks SDL for a window's native handles and hands them out only where the window is on the system
 * asked for; the visual check builds on the X11 one.
 */
#include "frontends/desktop/window_system.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>

namespace {

bool window_info(SDL_Window *window, SDL_SYSWM_TYPE subsystem, SDL_SysWMinfo &info)
{
    // SDL reads the version to know the struct's layout, so it must be set before the call.
    SDL_VERSION(&info.version);
    // The handles share a union: the subsystem tells which member may be read.
    return window != nullptr && SDL_GetWindowWMInfo(window, &info) && info.subsystem == subsystem;
}

} // namespace

bool x11_window_of(SDL_Window *window, x11_window_handles &handles)
{
    SDL_SysWMinfo info;
    if (!window_info(window, SDL_SYSWM_X11, info))
        return false;
    handles = {info.info.x11.display, info.info.x11.window};
    return true;
}

bool wayland_window_of(SDL_Window *window, wayland_window_handles &handles)
{
    SDL_SysWMinfo info;
    if (!window_info(window, SDL_SYSWM_WAYLAND, info))
        return false;
    handles = {info.info.wl.display, info.info.wl.surface};
    return true;
}

unsigned long x11_screen_visual_instead(SDL_Window *window)
{
    x11_window_handles handles;
    XWindowAttributes attributes;
    // The order matters: attributes holds nothing until the second call succeeds.
    if (!x11_window_of(window, handles) || !XGetWindowAttributes(handles.display, handles.window, &attributes) ||
        attributes.depth > 8)
        return 0;
    Visual *own = DefaultVisualOfScreen(attributes.screen);
    return attributes.visual == own ? 0 : XVisualIDFromVisual(own);
}
