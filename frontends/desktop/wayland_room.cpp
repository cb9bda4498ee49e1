/*
 * Connects to the compositor apart from SDL, sets up a toplevel with no buffer and reads the size
 * it is offered. The listeners run inside the round trips and leave what they learn in one probe
 * on the caller's stack, which is read once the waiting ends. What is made from another object is
 * destroyed before it, and the connection goes last.
 */
#include "frontends/desktop/wayland_room.h"

#include <string.h>
#include <wayland-client.h>

#include <algorithm>

#include "xdg-shell-client-protocol.h"

namespace {

// A compositor that answers nothing after these many round trips has
// nothing to say.
constexpr int round_trips_at_most = 4;

struct probe {
    wl_compositor *compositor = nullptr;
    xdg_wm_base *shell = nullptr;
    pixel_size bounds;      // configure_bounds, 0 by 0 where not sent
    pixel_size configured;  // the toplevel's configure, 0 by 0: the window's choice
    // Set by the xdg_surface's configure, which closes a group of toplevel events: once true, both
    // sizes above are as sent.
    bool configure_done = false;
};

const wl_registry_listener registry_listener = {
    [](void *data, wl_registry *registry, uint32_t name, const char *interface, uint32_t version) {
        probe &p = *static_cast<probe *>(data);
        // The shell is bound at the server's version but never above 4: a server at 6 gives 4, one
        // at 2 gives 2 and sends no bounds.
        if (strcmp(interface, wl_compositor_interface.name) == 0)
            p.compositor = static_cast<wl_compositor *>(wl_registry_bind(registry, name, &wl_compositor_interface, 1));
        else if (strcmp(interface, xdg_wm_base_interface.name) == 0)
            p.shell = static_cast<xdg_wm_base *>(
                wl_registry_bind(registry, name, &xdg_wm_base_interface, std::min<uint32_t>(version, 4)));
    },
    [](void *, wl_registry *, uint32_t) {},
};

const xdg_wm_base_listener shell_listener = {
    [](void *, xdg_wm_base *shell, uint32_t serial) { xdg_wm_base_pong(shell, serial); },
};

// Not acknowledged, since no buffer is committed afterwards.
const xdg_surface_listener surface_listener = {
    [](void *data, xdg_surface *, uint32_t) { static_cast<probe *>(data)->configure_done = true; },
};

const xdg_toplevel_listener toplevel_listener = {
    [](void *data, xdg_toplevel *, int32_t width, int32_t height, wl_array *) {
        static_cast<probe *>(data)->configured = {width, height};
    },
    [](void *, xdg_toplevel *) {},
    [](void *data, xdg_toplevel *, int32_t width, int32_t height) {
        static_cast<probe *>(data)->bounds = {width, height};
    },
    nullptr, // wm_capabilities, of version 5, not bound
};

} // namespace

std::optional<pixel_size> wayland_room_for_a_window()
{
    wl_display *display = wl_display_connect(nullptr);
    if (display == nullptr)
        return std::nullopt;
    // The listeners hold its address, so it has to outlive every round trip below.
    probe p;
    wl_registry *registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registry_listener, &p);
    // The globals arrive during this trip; if it fails, both pointers stay null and the result is
    // empty.
    wl_display_roundtrip(display);
    std::optional<pixel_size> room;
    if (p.compositor != nullptr && p.shell != nullptr) {
        xdg_wm_base_add_listener(p.shell, &shell_listener, &p);
        wl_surface *surface = wl_compositor_create_surface(p.compositor);
        xdg_surface *shell_surface = xdg_wm_base_get_xdg_surface(p.shell, surface);
        xdg_surface_add_listener(shell_surface, &surface_listener, &p);
        xdg_toplevel *toplevel = xdg_surface_get_toplevel(shell_surface);
        xdg_toplevel_add_listener(toplevel, &toplevel_listener, &p);
        // Maximized, the first configure is the room a desktop's panels
        // leave, where the compositor sends no bounds. No buffer: the
        // window is never shown.
        xdg_toplevel_set_maximized(toplevel);
        // This first commit without a buffer is what asks for the configure, so the role and the
        // maximized state must be set before it.
        wl_surface_commit(surface);
        for (int trip = 0; trip < round_trips_at_most && !p.configure_done; ++trip)
            if (wl_display_roundtrip(display) < 0)
                break;
        // Bounds win over the configured size. With both 0 by 0, room stays empty.
        if (p.bounds.width > 0 && p.bounds.height > 0)
            room = p.bounds;
        else if (p.configured.width > 0 && p.configured.height > 0)
            room = p.configured;
        // The protocol wants the role object gone before its xdg_surface, and that before the
        // wl_surface.
        xdg_toplevel_destroy(toplevel);
        xdg_surface_destroy(shell_surface);
        wl_surface_destroy(surface);
    }
    if (p.shell != nullptr)
        xdg_wm_base_destroy(p.shell);
    if (p.compositor != nullptr)
        wl_compositor_destroy(p.compositor);
    wl_registry_destroy(registry);
    wl_display_disconnect(display);
    return room;
}
