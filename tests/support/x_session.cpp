/*
 * Runs an X server for a test and works it from two sides: an Xlib connection finds, grabs,
 * resizes and closes windows, while xdotool, run as a separate program, sends focus and keys.
 * start() must succeed first, since it sets both the display name that xdotool is given and the
 * connection the Xlib calls use. Signalling the server gives up that connection, so the Xlib calls
 * can't be used afterwards. Requests that return nothing are followed by XSync, so the server has
 * handled them before the test goes on.
 */
#include "tests/support/x_session.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <poll.h>
#include <string.h>
#include <unistd.h>

#include <thread>

namespace test_support {

namespace {

constexpr auto xdotool_limit = std::chrono::seconds(10);

// Reads the display number Xvfb writes to its -displayfd once it accepts
// connections.
std::string read_display_number(int fd, std::chrono::milliseconds limit)
{
    // Collects digits up to the newline: "99\n" gives "99", which start() turns into the name
    // ":99". End of file before a digit gives an empty string, which start() reports as a server
    // that didn't start.
    std::string number;
    pollfd waiting{fd, POLLIN, 0};
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        // Waits in slices of 100 ms so that the deadline is looked at again even when nothing
        // arrives.
        if (poll(&waiting, 1, 100) <= 0)
            continue;
        char c;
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
        // At the last key find() gives npos, which min() cuts to the string's end. Two spaces in a
        // row make end equal start, so no empty argument is added: "ctrl  a" gives ctrl and a.
        const size_t end = std::min(keys.find(' ', start), keys.size());
        if (end > start)
            arguments.push_back(keys.substr(start, end - start));
        start = end + 1;
    }
    return arguments;
}

// A colour channel of a pixel as the screen lays it out.
struct channel {
    int shift = 0;
    int bits = 0;

    // Reads position and width off the mask, whose set bits are contiguous: 0xf800 gives a shift
    // of 11 and 5 bits.
    explicit channel(unsigned long mask)
    {
        for (; mask != 0 && (mask & 1) == 0; mask >>= 1)
            ++shift;
        for (; mask & 1; mask >>= 1)
            ++bits;
    }
    uint8_t eight_bits(unsigned long pixel) const
    {
        if (bits == 0)
            return 0;
        const unsigned value = static_cast<unsigned>(pixel >> shift) & ((1u << bits) - 1);
        // Rounded to the nearest: 10-bit white is 255, and 1020 is not.
        if (bits >= 8) {
            const unsigned largest = (1u << bits) - 1;
            return static_cast<uint8_t>((value * 255 + largest / 2) / largest);
        }
        // Narrow channels are widened by repeating their bits until at least 8 are filled, then
        // dropping the surplus, so full intensity becomes 255. With 5 bits, 16 is repeated to the
        // 10-bit 528 and shifted right by 2, giving 132; 31 gives 1023, then 255.
        unsigned wide = 0;
        for (int filled = 0; filled < 8; filled += bits)
            wide = wide << bits | value;
        return static_cast<uint8_t>(wide >> ((8 + bits - 1) / bits * bits - 8));
    }
};

// WM_NAME, or _NET_WM_NAME where only that is set (weston's output window).
std::string window_title(Display *display, Window window)
{
    std::string title;
    char *name = nullptr;
    if (XFetchName(display, window, &name) && name != nullptr) {
        title = name;
        XFree(name);
        return title;
    }
    Atom type;
    int format;
    unsigned long length, remaining;
    unsigned char *data = nullptr;
    // The length of 1024 counts 32-bit units, so up to 4096 bytes of title are read. A window
    // without the property still yields Success, but with format 0, and its title stays empty.
    if (XGetWindowProperty(display, window, XInternAtom(display, "_NET_WM_NAME", False), 0, 1024, False,
                           XInternAtom(display, "UTF8_STRING", False), &type, &format, &length, &remaining,
                           &data) == Success &&
        data != nullptr) {
        if (format == 8)
            title.assign(reinterpret_cast<const char *>(data), length);
        XFree(data);
    }
    return title;
}

bool title_matches(const char *name, const std::string &title, title_match how)
{
    // The prefix form compares only as many characters as the wanted title has: "Weston" matches a
    // window named "Weston Compositor".
    return how == title_match::exact ? title == name : strncmp(name, title.c_str(), title.size()) == 0;
}

} // namespace

std::string missing_x_tools()
{
    // Both programs are needed: Xvfb is the server, xdotool the source of focus and keys. An empty
    // result means both were found.
    for (const char *tool : {"Xvfb", "xdotool"}) {
        if (!program_on_path(tool))
            return std::string(tool) + " is not installed (scripts/install-deps test installs it)";
    }
    return "";
}

x_session::~x_session()
{
    if (display_ != nullptr)
        XCloseDisplay(display_);
    // SIGTERM lets Xvfb take its lock file and socket with it.
    server_.terminate(std::chrono::seconds(5));
}

void x_session::signal_server(int number)
{
    // Xlib ends the process when a connection it holds fails.
    if (display_ != nullptr)
        XCloseDisplay(display_);
    display_ = nullptr;
    server_.signal(number);
}

void x_session::end_server(int number)
{
    signal_server(number);
    server_.wait_for_exit(std::chrono::seconds(10));
}

bool x_session::start(std::string &why_not, int depth, const std::string &size, const std::string &visual)
{
    if (!program_on_path("Xvfb")) {
        why_not = "Xvfb is not installed (scripts/install-deps test installs it)";
        return false;
    }
    int number_pipe[2];
    // Close-on-exec keeps the pipe out of other programs the test starts; inherited_fd below
    // exempts the write end for this one child.
    if (pipe2(number_pipe, O_CLOEXEC) != 0) {
        why_not = "no pipe for Xvfb's display number";
        return false;
    }
    std::vector<std::string> argv = {SCROLLER_SCRIPTS "/xvfb-session", std::to_string(number_pipe[1]),
                                     std::to_string(depth), size};
    if (!visual.empty())
        argv.push_back(visual);
    const bool started = server_.start({
        .argv = argv,
        .inherited_fd = number_pipe[1],
        // The server goes with the test, however the test ends.
        .signal_when_test_dies = SIGTERM,
    });
    // The test's own copy of the write end must go before reading: otherwise a server that dies
    // early would never cause end of file, and the read would last its full 15 seconds.
    close(number_pipe[1]);
    const std::string number = started ? read_display_number(number_pipe[0], std::chrono::seconds(15)) : "";
    close(number_pipe[0]);
    if (!started) {
        why_not = server_.error();
        return false;
    }
    if (number.empty()) {
        why_not = "Xvfb did not start: " + server_.standard_error();
        server_.stop();
        return false;
    }
    name_ = ":" + number;
    display_ = XOpenDisplay(name_.c_str());
    // An X error fails the one request, not the whole test program.
    XSetErrorHandler([](Display *, XErrorEvent *) { return 0; });
    if (display_ == nullptr) {
        why_not = "can't connect to Xvfb on " + name_;
        return false;
    }
    return true;
}

std::optional<x_window> x_session::wait_for_window(const std::string &title, std::chrono::milliseconds limit,
                                                   title_match how)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    // A window counts only when two successive looks find the same id, about 200 ms apart, so one
    // that is replaced while its program starts up is passed over. It follows that a limit of 200
    // ms or less can't succeed.
    std::optional<x_window> seen;
    while (std::chrono::steady_clock::now() < deadline) {
        const std::optional<x_window> window = find_window(title, how);
        if (window && window == seen)
            return window;
        seen = window;
        std::this_thread::sleep_for(window ? std::chrono::milliseconds(200) : std::chrono::milliseconds(20));
    }
    return std::nullopt;
}

std::optional<x_window> x_session::find_window(const std::string &title, title_match how)
{
    Window root, parent, *children = nullptr;
    unsigned count = 0;
    std::optional<x_window> found;
    // Only direct children of the root are searched, in stacking order from the bottom, so the
    // lowest of several matches is returned.
    if (!XQueryTree(display_, DefaultRootWindow(display_), &root, &parent, &children, &count))
        return found;
    for (unsigned i = 0; i < count && !found; ++i) {
        XWindowAttributes attributes;
        // A window can vanish after the tree was read. Its attributes then can't be had, and the
        // error handler set in start() lets the search move on to the next child.
        if (title_matches(window_title(display_, children[i]).c_str(), title, how) &&
            XGetWindowAttributes(display_, children[i], &attributes) && attributes.map_state == IsViewable)
            found = children[i];
    }
    if (children != nullptr)
        XFree(children);
    return found;
}

rgb_image x_session::grab(x_window window)
{
    rgb_image shot;
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display_, window, &attributes))
        return shot;
    XImage *image = XGetImage(display_, window, 0, 0, static_cast<unsigned>(attributes.width),
                              static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
    // XGetImage fails for a window that isn't viewable or lies partly off the screen; the caller
    // then gets a picture with nothing filled in.
    if (image == nullptr)
        return shot;
    shot.width = attributes.width;
    shot.height = attributes.height;
    shot.pixels.resize(static_cast<size_t>(shot.width) * shot.height * 3);
    const channel channels[3] = {channel(image->red_mask), channel(image->green_mask), channel(image->blue_mask)};
    const int visual_class = attributes.visual->c_class;
    std::vector<XColor> cells;
    // On the other visuals a pixel is an index into the colormap, not packed channels, so the
    // whole map is fetched once, ahead of the loop.
    if (visual_class != TrueColor && visual_class != DirectColor) {
        cells.resize(static_cast<size_t>(attributes.visual->map_entries));
        for (size_t i = 0; i < cells.size(); ++i)
            cells[i].pixel = i;
        XQueryColors(display_, attributes.colormap, cells.data(), static_cast<int>(cells.size()));
    }
    for (int y = 0; y < shot.height; ++y)
        for (int x = 0; x < shot.width; ++x) {
            const unsigned long pixel = XGetPixel(image, x, y);
            uint8_t *out = &shot.pixels[(static_cast<size_t>(y) * shot.width + x) * 3];
            if (!cells.empty()) {
                const XColor &cell = cells[std::min<size_t>(pixel, cells.size() - 1)];
                // XColor channels have 16 bits; the high byte is the 8-bit value.
                out[0] = static_cast<uint8_t>(cell.red >> 8);
                out[1] = static_cast<uint8_t>(cell.green >> 8);
                out[2] = static_cast<uint8_t>(cell.blue >> 8);
                continue;
            }
            for (int c = 0; c < 3; ++c)
                out[c] = channels[c].eight_bits(pixel);
        }
    XDestroyImage(image);
    return shot;
}

void x_session::resize(x_window window, unsigned width, unsigned height)
{
    // Moving to the origin as well keeps a window no larger than the screen wholly on it, as
    // grab() needs. XSync waits for the server, not for the client to redraw.
    XMoveResizeWindow(display_, window, 0, 0, width, height);
    XSync(display_, False);
}

void x_session::move_pointer(x_window window, int x, int y)
{
    // With None as the source the pointer moves wherever it was; x and y count from the window's
    // top left corner.
    XWarpPointer(display_, None, window, 0, 0, 0, 0, x, y);
    XSync(display_, False);
}

void x_session::press_close_button(x_window window)
{
    // This is the message a window manager sends for its close button. It destroys nothing itself:
    // the client receives it and decides whether to close.
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display_, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display_, window, False, NoEventMask, &event);
    XSync(display_, False);
}

bool x_session::xdotool(std::vector<std::string> arguments)
{
    arguments.insert(arguments.begin(), "xdotool");
    // DISPLAY is set for the child alone, so the keys reach this server and not the user's. A
    // failed start or a timeout leaves exit code -1 and so returns false.
    return run_to_end({.argv = arguments, .environment = {{"DISPLAY", name_}}}, xdotool_limit).exit_code == 0;
}

bool x_session::focus(x_window window)
{
    // Keys go to whichever window has the focus, so call this before sending any.
    return xdotool({"windowfocus", std::to_string(window)});
}

bool x_session::press(const std::string &keys)
{
    return xdotool({"key", keys});
}

bool x_session::hold(const std::string &keys)
{
    // The keys stay down in the server after xdotool has exited, until release() is called with
    // them.
    return xdotool(key_command("keydown", keys));
}

bool x_session::release(const std::string &keys)
{
    return xdotool(key_command("keyup", keys));
}

} // namespace test_support
