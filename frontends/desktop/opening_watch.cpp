#include "frontends/desktop/opening_watch.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <string>

#include "frontends/desktop/held_stderr.h"
#include "frontends/desktop/lost_display.h"
#include "frontends/desktop/signal_free_thread.h"

namespace {

constexpr int probe_interval_ms = 100;

// A server's listening socket, by path and, for X, in the abstract
// namespace too (the server takes either).
struct server_socket {
    display_server server;
    sockaddr_un path;
    sockaddr_un abstract;
    bool has_abstract;
    std::atomic<bool> watched;
};

constexpr int caught[] = {SIGSEGV, SIGBUS, SIGABRT};

// Filled before the handlers and the thread start, read by them.
server_socket servers[2];
struct sigaction before[sizeof caught / sizeof caught[0]];

// Only a socket nobody listens on, or no socket, is a server gone: one
// too busy to take a connection now is still there.
bool no_server_at(const sockaddr_un &address)
{
    const int probe = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (probe < 0)
        return false;
    const bool gone = connect(probe, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0 &&
                      (errno == ECONNREFUSED || errno == ENOENT);
    close(probe);
    return gone;
}

bool gone(const server_socket &s)
{
    return no_server_at(s.path) && (!s.has_abstract || no_server_at(s.abstract));
}

// Async-signal-safe: for the thread and the fault handler alike.
void end_if_a_server_went()
{
    for (const server_socket &s : servers)
        if (s.watched && gone(s))
            end_with_the_display_lost(s.server);
}

bool set_path(sockaddr_un &address, const std::string &path, bool abstract)
{
    memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    const size_t start = abstract ? 1 : 0;
    if (path.empty() || path.size() + start >= sizeof address.sun_path)
        return false;
    memcpy(address.sun_path + start, path.data(), path.size());
    return true;
}

bool driver_allowed(const char *name)
{
    const char *drivers = getenv("SDL_VIDEODRIVER");
    return drivers == nullptr || *drivers == '\0' || strstr(drivers, name) != nullptr;
}

// DISPLAY as ":N", ":N.S" or "unix:N": the server's socket on this machine.
bool x_server_socket(server_socket &s)
{
    const char *display = getenv("DISPLAY");
    if (display == nullptr || !driver_allowed("x11"))
        return false;
    std::string name = display;
    if (name.rfind("unix:", 0) == 0)
        name.erase(0, 4);
    if (name.empty() || name[0] != ':')
        return false;
    const std::string number = name.substr(1, name.find('.') - 1);
    if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos)
        return false;
    const std::string path = "/tmp/.X11-unix/X" + number;
    s.server = display_server::x;
    s.has_abstract = set_path(s.abstract, path, true);
    return set_path(s.path, path, false);
}

// As libwayland finds it: WAYLAND_DISPLAY, wayland-0 without it, a path
// of its own or a name in XDG_RUNTIME_DIR.
bool wayland_socket(server_socket &s)
{
    if (getenv("WAYLAND_SOCKET") != nullptr || !driver_allowed("wayland"))
        return false;
    const char *display = getenv("WAYLAND_DISPLAY");
    std::string path = display != nullptr && *display != '\0' ? display : "wayland-0";
    if (path[0] != '/') {
        const char *runtime = getenv("XDG_RUNTIME_DIR");
        if (runtime == nullptr || *runtime == '\0')
            return false;
        path = std::string(runtime) + "/" + path;
    }
    s.server = display_server::wayland;
    s.has_abstract = false;
    return set_path(s.path, path, false);
}

void put_back_the_handlers()
{
    for (size_t i = 0; i < sizeof caught / sizeof caught[0]; ++i)
        sigaction(caught[i], &before[i], nullptr);
}

void on_fault(int number, siginfo_t *info, void *)
{
    end_if_a_server_went();
    // Ours, then: as if never caught. A fault of the processor's happens
    // again as this returns; a signal sent (abort's) is sent again.
    put_back_the_handlers();
    held_stderr::give_back_in_a_crash();
    if (info->si_code <= 0)
        raise(number);
}

void probe_until_woken(int wake)
{
    pollfd woken{wake, POLLIN, 0};
    for (;;) {
        const int got = poll(&woken, 1, probe_interval_ms);
        if (got > 0 || (got < 0 && errno != EINTR))
            return;
        end_if_a_server_went();
    }
}

} // namespace

display_opening_watch::display_opening_watch()
{
    servers[0].watched = x_server_socket(servers[0]) && !gone(servers[0]);
    servers[1].watched = wayland_socket(servers[1]) && !gone(servers[1]);

    struct sigaction action;
    memset(&action, 0, sizeof action);
    action.sa_sigaction = on_fault;
    action.sa_flags = SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    for (size_t i = 0; i < sizeof caught / sizeof caught[0]; ++i)
        sigaction(caught[i], &action, &before[i]);
}

void display_opening_watch::on_driver(const char *driver)
{
    const bool x = driver != nullptr && strcmp(driver, "x11") == 0;
    const bool wayland = driver != nullptr && strcmp(driver, "wayland") == 0;
    servers[0].watched = servers[0].watched && x;
    servers[1].watched = servers[1].watched && wayland;
    if (!servers[0].watched && !servers[1].watched)
        return;
    if (pipe2(wake_, O_CLOEXEC) != 0)
        return;
    // Without the thread there is only no watch: the window opens as before.
    start_signal_free_thread(thread_, probe_until_woken, wake_[0]);
}

display_opening_watch::~display_opening_watch()
{
    if (thread_.joinable()) {
        const char stop = 0;
        while (write(wake_[1], &stop, 1) < 0 && errno == EINTR)
            ;
        thread_.join();
    }
    if (wake_[0] >= 0) {
        close(wake_[0]);
        close(wake_[1]);
    }
    put_back_the_handlers();
    servers[0].watched = servers[1].watched = false;
}
