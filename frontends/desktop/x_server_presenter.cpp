#include "frontends/desktop/x_server_presenter.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <stdlib.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <map>
#include <string>
#include <vector>

#include "frontends/desktop/picture_layout.h"
#include "frontends/desktop/picture_scaler.h"
#include "frontends/desktop/window_system.h"

namespace {

// A run of at least this many rows is sent as one row that the server
// repeats (a row into a tile, a fill with it: two requests); shorter ones
// are sent row by row.
constexpr int rows_worth_a_tile = 3;

constexpr bool host_is_little_endian = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__;

bool attach_failed = false;

int note_attach_failure(Display *, XErrorEvent *)
{
    attach_failed = true;
    return 0;
}

// On a screen of 8 bits a pixel with a colour map, the DAC's colours as its
// cells. A PseudoColor map of 256 cells is the DAC itself: a map of the
// window's own, cell n entry n, as a VGA's 8-bit pixels go through its DAC,
// exact for every colour, installed by the window manager while the window
// has the focus (and by the window where there is none). Otherwise, in the
// screen's shared map, a cell for each colour the frame buffer shows, taken
// as first shown; where the map is full or fixed (StaticColor), the nearest
// cell there is.
class colour_cells {
public:
    colour_cells(Display *display, Window window, const XWindowAttributes &attributes) : display_(display)
    {
        const Visual *visual = attributes.visual;
        map_size_ = visual->map_entries;
        const int screen = XScreenNumberOfScreen(attributes.screen);
        if (visual->c_class == PseudoColor && map_size_ >= dac_entries) {
            own_map_ = true;
            map_ = XCreateColormap(display_, window, attributes.visual, AllocAll);
            XSetWindowColormap(display_, window, map_);
            XInstallColormap(display_, map_);
            for (int entry = 0; entry < dac_entries; ++entry)
                cells_[entry] = static_cast<uint32_t>(entry);
            return;
        }
        // The screen's own map where the window shares its visual: it is
        // the one shown, window manager or not.
        map_ = attributes.colormap;
        if (attributes.visual == DefaultVisual(display_, screen)) {
            map_ = DefaultColormap(display_, screen);
            XSetWindowColormap(display_, window, map_);
        }
        black_ = cell_for({0, 0, 0});
    }
    ~colour_cells()
    {
        if (own_map_) {
            XFreeColormap(display_, map_);
            return;
        }
        std::vector<unsigned long> taken;
        for (const auto &[colour, cell] : allocated_)
            if (cell.owned)
                taken.push_back(cell.pixel);
        if (!taken.empty())
            XFreeColors(display_, map_, taken.data(), static_cast<int>(taken.size()), 0);
    }

    // The cells for the snapshot: true where any entry shown, or black,
    // has a new one.
    bool follow(const display_snapshot &display)
    {
        if (own_map_)
            return display.changes.whole_picture() && load_dac(display);
        bool changed = false;
        if (display.changes.whole_picture()) {
            for (int entry = 0; entry < dac_entries; ++entry)
                if (shown_[entry])
                    changed |= take_cell(display, entry);
        }
        for (int row = 0; row < pc::screen_height; ++row) {
            if (!display.changes.whole_picture() && !display.changes.rows[row])
                continue;
            const uint8_t *pixels = display.frame_buffer + row * pc::screen_width;
            for (int x = 0; x < pc::screen_width; ++x)
                if (!shown_[pixels[x]]) {
                    shown_[pixels[x]] = true;
                    changed |= take_cell(display, pixels[x]);
                }
        }
        return changed;
    }
    const uint32_t (&cells() const)[dac_entries] { return cells_; }
    // The cell the bars are drawn with: in the window's own map, the DAC's
    // darkest entry (black, for the program's palette).
    uint32_t black() const { return black_; }

private:
    struct cell {
        unsigned long pixel;
        bool owned; // allocated for this window, not the nearest of others
    };

    bool load_dac(const display_snapshot &display)
    {
        XColor colours[dac_entries];
        int darkest = 0, darkest_sum = 3 * 256;
        for (int entry = 0; entry < dac_entries; ++entry) {
            const rgb_colour colour = dac_colour(display.dac[entry]);
            colours[entry] = {};
            colours[entry].pixel = static_cast<unsigned long>(entry);
            colours[entry].red = static_cast<unsigned short>(colour.red * 257);
            colours[entry].green = static_cast<unsigned short>(colour.green * 257);
            colours[entry].blue = static_cast<unsigned short>(colour.blue * 257);
            colours[entry].flags = DoRed | DoGreen | DoBlue;
            const int sum = colour.red + colour.green + colour.blue;
            if (sum < darkest_sum) {
                darkest_sum = sum;
                darkest = entry;
            }
        }
        XStoreColors(display_, map_, colours, dac_entries);
        const bool changed = static_cast<uint32_t>(darkest) != black_;
        black_ = static_cast<uint32_t>(darkest);
        return changed;
    }

    bool take_cell(const display_snapshot &display, int entry)
    {
        const uint32_t pixel = cell_for(dac_colour(display.dac[entry]));
        const bool changed = pixel != cells_[entry];
        cells_[entry] = pixel;
        return changed;
    }

    uint32_t cell_for(rgb_colour colour)
    {
        const uint32_t key = uint32_t{colour.red} << 16 | uint32_t{colour.green} << 8 | colour.blue;
        if (const auto found = allocated_.find(key); found != allocated_.end())
            return static_cast<uint32_t>(found->second.pixel);
        XColor wanted{};
        wanted.red = static_cast<unsigned short>(colour.red * 257);
        wanted.green = static_cast<unsigned short>(colour.green * 257);
        wanted.blue = static_cast<unsigned short>(colour.blue * 257);
        wanted.flags = DoRed | DoGreen | DoBlue;
        cell taken{0, true};
        if (XAllocColor(display_, map_, &wanted))
            taken.pixel = wanted.pixel;
        else
            taken = {nearest(colour), false};
        allocated_[key] = taken;
        return static_cast<uint32_t>(taken.pixel);
    }

    unsigned long nearest(rgb_colour colour)
    {
        if (map_colours_.empty()) {
            map_colours_.resize(static_cast<size_t>(map_size_));
            for (int i = 0; i < map_size_; ++i)
                map_colours_[static_cast<size_t>(i)].pixel = static_cast<unsigned long>(i);
            XQueryColors(display_, map_, map_colours_.data(), map_size_);
        }
        unsigned long best = 0;
        long best_distance = -1;
        for (const XColor &c : map_colours_) {
            const long r = (c.red >> 8) - colour.red, g = (c.green >> 8) - colour.green, b = (c.blue >> 8) - colour.blue;
            const long distance = r * r + g * g + b * b;
            if (best_distance < 0 || distance < best_distance) {
                best_distance = distance;
                best = c.pixel;
            }
        }
        return best;
    }

    Display *display_;
    Colormap map_ = 0;
    bool own_map_ = false; // the window's own map, the DAC's entries
    int map_size_ = 0;
    std::map<uint32_t, cell> allocated_; // by 8-bit colour
    std::vector<XColor> map_colours_;    // the map's cells, read once it is full
    bool shown_[dac_entries] = {};       // entries the frame buffer has shown
    uint32_t cells_[dac_entries] = {};
    uint32_t black_ = 0;
};

class x_server_presenter : public picture_presenter {
public:
    x_server_presenter(SDL_Window *window, Display *display, Window target, Visual *visual, int depth,
                       const pixel_format &format, std::unique_ptr<colour_cells> cells);
    ~x_server_presenter() override;

    void present(const display_snapshot &display) override;
    pixel_size window_size() const override { return server_size_; }
    bool draws_crt() const override { return cells_ == nullptr; }
    void window_changed() override { redraw_all_ = true; }
    void set_look(picture_look look) override { scaler_.set_look(look); }

private:
    struct tile {
        Pixmap pixmap;
        GC gc;
    };

    bool ensure_rows(int width, int rows);
    void release_rows();
    bool attach_shared(int width, int rows);
    const tile &tile_at(size_t index, const pixel_rect &area);
    void release_tiles();
    void fill_bars(const pixel_rect &area);
    void put(Drawable to, int first_row, int rows, int x, int y);
    void wait_until_rows_read();
    static int SDLCALL note_configure(void *presenter, SDL_Event *event);
    void follow_colour_map(const display_snapshot &display);

    SDL_Window *window_;
    Display *display_; // SDL's connection
    Window target_;
    Visual *visual_;
    int depth_;
    pixel_format format_;
    GC gc_;          // black, for the bars; and the one rows are put with
    Pixmap fence_;   // a pixel put last, once the rows are put
    bool can_share_; // the server can read this process's memory

    // One row of each run, top to bottom, as the server reads them.
    XImage *rows_ = nullptr;
    XShmSegmentInfo shared_{};
    bool rows_shared_ = false;
    bool rows_in_use_ = false;         // the server may not have read them yet
    unsigned long fence_request_ = 0;  // until it has done this request

    std::vector<tile> tiles_;
    int tiles_x_ = 0, tiles_width_ = 0;

    picture_scaler scaler_;
    std::vector<int> image_rows_; // each run's row in rows_, -1 for one the same as another
    std::vector<bool> repeated_;  // whether other runs are the same as this one
    std::vector<int> tile_of_;    // the tile a run's row is in, -1 for none
    std::vector<std::vector<XRectangle>> fills_; // the rows each tile fills
    pixel_size output_;
    // The window's size as the X server last said, which SDL's can differ
    // from: full screen asked for where no window manager grants it.
    pixel_size server_size_;
    std::unique_ptr<colour_cells> cells_; // on a screen with a colour map
    bool redraw_all_ = true;
};

x_server_presenter::x_server_presenter(SDL_Window *window, Display *display, Window target, Visual *visual,
                                       int depth, const pixel_format &format, std::unique_ptr<colour_cells> cells)
    : window_(window), display_(display), target_(target), visual_(visual), depth_(depth), format_(format),
      cells_(std::move(cells))
{
    XGCValues values;
    values.foreground = cells_ != nullptr ? cells_->black() : format_.opaque; // black
    values.graphics_exposures = False;
    gc_ = XCreateGC(display_, target_, GCForeground | GCGraphicsExposures, &values);
    fence_ = XCreatePixmap(display_, target_, 1, 1, static_cast<unsigned>(depth_));
    // Only a server on this machine shares memory; another one, over the
    // network, gets the rows in the requests themselves.
    can_share_ = XShmQueryExtension(display_);
    // The size now, and each size the server gives it from here on.
    XWindowAttributes attributes;
    if (XGetWindowAttributes(display_, target_, &attributes))
        server_size_ = {attributes.width, attributes.height};
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
    SDL_AddEventWatch(note_configure, this);
}

int SDLCALL x_server_presenter::note_configure(void *presenter, SDL_Event *event)
{
    auto *self = static_cast<x_server_presenter *>(presenter);
    if (event->type != SDL_SYSWMEVENT || event->syswm.msg->subsystem != SDL_SYSWM_X11)
        return 0;
    const XEvent &x = event->syswm.msg->msg.x11.event;
    if (x.type == ConfigureNotify && x.xconfigure.window == self->target_)
        self->server_size_ = {x.xconfigure.width, x.xconfigure.height};
    return 0;
}

void x_server_presenter::follow_colour_map(const display_snapshot &display)
{
    const uint32_t black = cells_->black();
    if (!cells_->follow(display) && scaler_.draws_sharp_only())
        return;
    scaler_.use_colour_map(cells_->cells(), cells_->black());
    if (cells_->black() != black) {
        XSetForeground(display_, gc_, cells_->black());
        redraw_all_ = true;
    }
}

x_server_presenter::~x_server_presenter()
{
    SDL_DelEventWatch(note_configure, this);
    release_tiles();
    release_rows();
    XFreePixmap(display_, fence_);
    XFreeGC(display_, gc_);
    XSync(display_, False);
}

bool x_server_presenter::attach_shared(int width, int rows)
{
    rows_ = XShmCreateImage(display_, visual_, static_cast<unsigned>(depth_), ZPixmap, nullptr, &shared_,
                            static_cast<unsigned>(width), static_cast<unsigned>(rows));
    if (rows_ == nullptr)
        return false;
    shared_.shmid = shmget(IPC_PRIVATE, static_cast<size_t>(rows_->bytes_per_line) * rows, IPC_CREAT | 0600);
    void *memory = shared_.shmid < 0 ? reinterpret_cast<void *>(-1) : shmat(shared_.shmid, nullptr, 0);
    if (memory != reinterpret_cast<void *>(-1)) {
        shared_.shmaddr = rows_->data = static_cast<char *>(memory);
        shared_.readOnly = True;
        // A server that can't reach the segment refuses it; that is no lost
        // window, only a reason to send the rows in the requests.
        attach_failed = false;
        XSync(display_, False);
        const auto previous = XSetErrorHandler(note_attach_failure);
        const bool attached = XShmAttach(display_, &shared_) && (XSync(display_, False), !attach_failed);
        XSetErrorHandler(previous);
        // Gone once both sides let go of it, even if this process is killed.
        shmctl(shared_.shmid, IPC_RMID, nullptr);
        if (attached) {
            rows_shared_ = true;
            return true;
        }
        shmdt(memory);
    } else if (shared_.shmid >= 0) {
        shmctl(shared_.shmid, IPC_RMID, nullptr);
    }
    rows_->data = nullptr;
    XDestroyImage(rows_);
    rows_ = nullptr;
    return false;
}

bool x_server_presenter::ensure_rows(int width, int rows)
{
    if (rows_ != nullptr && rows_->width == width && rows_->height >= rows)
        return true;
    release_rows();
    if (can_share_ && attach_shared(width, rows))
        return true;
    can_share_ = false;
    rows_ = XCreateImage(display_, visual_, static_cast<unsigned>(depth_), ZPixmap, 0, nullptr,
                         static_cast<unsigned>(width), static_cast<unsigned>(rows), 32, 0);
    if (rows_ == nullptr)
        return false;
    rows_->data = static_cast<char *>(malloc(static_cast<size_t>(rows_->bytes_per_line) * rows));
    if (rows_->data == nullptr) {
        XDestroyImage(rows_);
        rows_ = nullptr;
        return false;
    }
    return true;
}

void x_server_presenter::release_rows()
{
    if (rows_ == nullptr)
        return;
    if (rows_shared_) {
        wait_until_rows_read();
        XShmDetach(display_, &shared_);
        XSync(display_, False);
        shmdt(shared_.shmaddr);
        rows_->data = nullptr;
        rows_shared_ = false;
    }
    XDestroyImage(rows_);
    rows_ = nullptr;
}

const x_server_presenter::tile &x_server_presenter::tile_at(size_t index, const pixel_rect &area)
{
    if (area.x != tiles_x_ || area.width != tiles_width_) {
        release_tiles();
        tiles_x_ = area.x;
        tiles_width_ = area.width;
    }
    while (tiles_.size() <= index) {
        const Pixmap pixmap =
            XCreatePixmap(display_, target_, static_cast<unsigned>(area.width), 1, static_cast<unsigned>(depth_));
        XGCValues values;
        values.fill_style = FillTiled;
        values.tile = pixmap;
        values.ts_x_origin = area.x;
        values.ts_y_origin = 0;
        values.graphics_exposures = False;
        const GC gc = XCreateGC(display_, target_,
                                GCFillStyle | GCTile | GCTileStipXOrigin | GCTileStipYOrigin | GCGraphicsExposures,
                                &values);
        tiles_.push_back({pixmap, gc});
    }
    return tiles_[index];
}

void x_server_presenter::release_tiles()
{
    for (const tile &t : tiles_) {
        XFreeGC(display_, t.gc);
        XFreePixmap(display_, t.pixmap);
    }
    tiles_.clear();
}

void x_server_presenter::fill_bars(const pixel_rect &area)
{
    XRectangle bars[4];
    int count = 0;
    auto add = [&](int x, int y, int width, int height) {
        if (width > 0 && height > 0)
            bars[count++] = {static_cast<short>(x), static_cast<short>(y), static_cast<unsigned short>(width),
                             static_cast<unsigned short>(height)};
    };
    add(0, 0, area.x, output_.height);
    add(area.x + area.width, 0, output_.width - area.x - area.width, output_.height);
    add(area.x, 0, area.width, area.y);
    add(area.x, area.y + area.height, area.width, output_.height - area.y - area.height);
    if (count > 0)
        XFillRectangles(display_, target_, gc_, bars, count);
}

void x_server_presenter::put(Drawable to, int first_row, int rows, int x, int y)
{
    const unsigned width = static_cast<unsigned>(rows_->width);
    if (rows_shared_)
        XShmPutImage(display_, to, gc_, rows_, 0, first_row, x, y, width, static_cast<unsigned>(rows), False);
    else
        XPutImage(display_, to, gc_, rows_, 0, first_row, x, y, width, static_cast<unsigned>(rows));
}

void x_server_presenter::wait_until_rows_read()
{
    // The fence's completion event is one SDL passes over among the
    // window's events; reading it tells Xlib that the server has done every
    // request up to it. It had a frame's time to: this rarely waits.
    auto done = [&] { return static_cast<long>(LastKnownRequestProcessed(display_) - fence_request_) >= 0; };
    // What the server has sent is read without waiting, and left for SDL.
    if (rows_in_use_ && !done())
        XEventsQueued(display_, QueuedAfterReading);
    if (rows_in_use_ && !done())
        XSync(display_, False);
    rows_in_use_ = false;
}

void x_server_presenter::present(const display_snapshot &display)
{
    if (server_size_.width != output_.width || server_size_.height != output_.height)
        redraw_all_ = true;
    output_ = server_size_;
    if (cells_ != nullptr)
        follow_colour_map(display);
    const pixel_rect area = letterbox_4_3(output_);
    // A run per row of the picture at most.
    if (area.width <= 0 || area.height <= 0 || !ensure_rows(area.width, area.height)) {
        redraw_all_ = true;
        return;
    }
    if (redraw_all_) {
        scaler_.invalidate();
        fill_bars(area);
    }
    redraw_all_ = false;
    const std::vector<row_run> &runs = scaler_.changed_runs(display, {area.width, area.height}, format_);
    if (runs.empty()) {
        XFlush(display_);
        return;
    }

    wait_until_rows_read();
    // A row for each run not the same as another, one after another.
    image_rows_.assign(runs.size(), -1);
    repeated_.assign(runs.size(), false);
    int image_row = 0;
    for (size_t i = 0; i < runs.size(); ++i) {
        if (runs[i].same_as >= 0) {
            repeated_[static_cast<size_t>(runs[i].same_as)] = true;
            continue;
        }
        image_rows_[i] = image_row;
        scaler_.draw_run(display, runs[i],
                         rows_->data + static_cast<size_t>(image_row++) * rows_->bytes_per_line);
    }
    scaler_.finish_runs();

    // Runs of a few rows, or rows shown in more than one run, go into a
    // tile each, that the server fills the runs' rows with.
    tile_of_.assign(runs.size(), -1);
    size_t tiles_used = 0;
    for (size_t i = 0; i < runs.size();) {
        const row_run &run = runs[i];
        const int y = area.y + run.first;
        const size_t owner = run.same_as >= 0 ? static_cast<size_t>(run.same_as) : i;
        if (run.count >= rows_worth_a_tile || repeated_[owner]) {
            if (tile_of_[owner] < 0) {
                tile_of_[owner] = static_cast<int>(tiles_used);
                put(tile_at(tiles_used, area).pixmap, image_rows_[owner], 1, 0, 0);
                if (fills_.size() <= tiles_used)
                    fills_.resize(tiles_used + 1);
                fills_[tiles_used++].clear();
            }
            fills_[static_cast<size_t>(tile_of_[owner])].push_back(
                {static_cast<short>(area.x), static_cast<short>(y), static_cast<unsigned short>(area.width),
                 static_cast<unsigned short>(run.count)});
            ++i;
        } else if (run.count == 1) {
            // Single rows next to each other on screen are next to each
            // other in the image too: one put.
            size_t end = i + 1;
            while (end < runs.size() && runs[end].count == 1 && runs[end].same_as < 0 && !repeated_[end] &&
                   runs[end].first == runs[end - 1].first + 1)
                ++end;
            put(target_, image_rows_[i], static_cast<int>(end - i), area.x, y);
            i = end;
        } else {
            for (int row = 0; row < run.count; ++row)
                put(target_, image_rows_[i], 1, area.x, y + row);
            ++i;
        }
    }
    // Each tile's rows in one request.
    for (size_t t = 0; t < tiles_used; ++t)
        XFillRectangles(display_, target_, tiles_[t].gc, fills_[t].data(), static_cast<int>(fills_[t].size()));
    if (rows_shared_) {
        fence_request_ = NextRequest(display_);
        XShmPutImage(display_, fence_, gc_, rows_, 0, 0, 0, 0, 1, 1, True);
        rows_in_use_ = true;
    }
    // Sent, not waited for: the server draws while this process sleeps.
    XFlush(display_);
}

} // namespace

namespace {

const char *visual_class_name(int c_class)
{
    switch (c_class) {
    case StaticGray: return "StaticGray";
    case GrayScale: return "GrayScale";
    case StaticColor: return "StaticColor";
    case PseudoColor: return "PseudoColor";
    case TrueColor: return "TrueColor";
    case DirectColor: return "DirectColor";
    default: return "unknown";
    }
}

} // namespace

std::unique_ptr<picture_presenter> open_x_server_presenter(SDL_Window *window, std::string &refusal)
{
    x11_window_handles handles;
    if (!x11_window_of(window, handles))
        return nullptr;
    Display *display = handles.display;
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, handles.window, &attributes))
        return nullptr;
    const Visual *visual = attributes.visual;
    // SDL's X11 windows take DirectColor where they can, for gamma ramps,
    // and load them straight.
    const bool true_colour = visual->c_class == TrueColor || visual->c_class == DirectColor;
    const bool colour_map = visual->c_class == PseudoColor || visual->c_class == StaticColor;
    pixel_format format;
    bool usable = true_colour ? channel_of_mask(static_cast<uint32_t>(visual->red_mask), format.red_shift,
                                                format.red_bits) &&
                                    channel_of_mask(static_cast<uint32_t>(visual->green_mask), format.green_shift,
                                                    format.green_bits) &&
                                    channel_of_mask(static_cast<uint32_t>(visual->blue_mask), format.blue_shift,
                                                    format.blue_bits)
                              : colour_map;
    if (usable) {
        // The scaler writes 8-, 16- or 32-bit pixels in this process's byte order.
        XImage *probe = XCreateImage(display, attributes.visual, static_cast<unsigned>(attributes.depth), ZPixmap, 0,
                                     nullptr, 1, 1, 32, 0);
        usable = probe != nullptr &&
                 (probe->bits_per_pixel == 8 ||
                  (true_colour && (probe->bits_per_pixel == 16 || probe->bits_per_pixel == 32))) &&
                 (probe->bits_per_pixel == 8 || probe->byte_order == (host_is_little_endian ? LSBFirst : MSBFirst));
        if (usable)
            format.bytes = probe->bits_per_pixel / 8;
        if (probe != nullptr)
            XDestroyImage(probe);
    }
    if (colour_map && usable)
        format = {.bytes = 1, .red_shift = 0, .green_shift = 0, .blue_shift = 0, .red_bits = 8, .green_bits = 0,
                  .blue_bits = 0};
    if (!usable || (!colour_map && !scaler_writes(format))) {
        refusal = "the X screen's visual, " + std::to_string(attributes.depth) + "-bit " +
                  visual_class_name(visual->c_class) + ", is one the window can't draw on";
        return nullptr;
    }
    std::unique_ptr<colour_cells> cells;
    if (colour_map)
        cells = std::make_unique<colour_cells>(display, handles.window, attributes);
    // A 32-bit depth's spare bits are alpha; a 30-bit one's are unused.
    if (attributes.depth == 32)
        format.opaque = 0xFFFFFFFFu & ~static_cast<uint32_t>(attributes.visual->red_mask |
                                                            attributes.visual->green_mask |
                                                            attributes.visual->blue_mask);
    return std::make_unique<x_server_presenter>(window, display, handles.window, attributes.visual,
                                                attributes.depth, format, std::move(cells));
}
