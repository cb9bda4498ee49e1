#include "frontends/desktop/x_server_presenter.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <stdlib.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <vector>

#include "frontends/desktop/picture_layout.h"
#include "frontends/desktop/picture_scaler.h"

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

class x_server_presenter : public picture_presenter {
public:
    x_server_presenter(SDL_Window *window, Display *display, Window target, Visual *visual, int depth,
                       const pixel_format &format);
    ~x_server_presenter() override;

    void present(const display_snapshot &display) override;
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
    bool redraw_all_ = true;
};

x_server_presenter::x_server_presenter(SDL_Window *window, Display *display, Window target, Visual *visual,
                                       int depth, const pixel_format &format)
    : window_(window), display_(display), target_(target), visual_(visual), depth_(depth), format_(format)
{
    XGCValues values;
    values.foreground = format_.opaque; // black
    values.graphics_exposures = False;
    gc_ = XCreateGC(display_, target_, GCForeground | GCGraphicsExposures, &values);
    fence_ = XCreatePixmap(display_, target_, 1, 1, static_cast<unsigned>(depth_));
    // Only a server on this machine shares memory; another one, over the
    // network, gets the rows in the requests themselves.
    can_share_ = XShmQueryExtension(display_);
}

x_server_presenter::~x_server_presenter()
{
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
    pixel_size output;
    SDL_GetWindowSizeInPixels(window_, &output.width, &output.height);
    if (output.width != output_.width || output.height != output_.height)
        redraw_all_ = true;
    output_ = output;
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

std::unique_ptr<picture_presenter> open_x_server_presenter(SDL_Window *window)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return nullptr;
    Display *display = info.info.x11.display;
    XWindowAttributes attributes;
    pixel_format format;
    bool usable = XGetWindowAttributes(display, info.info.x11.window, &attributes) &&
                  // SDL's X11 windows take DirectColor where they can, for
                  // gamma ramps, and load them straight.
                  (attributes.visual->c_class == TrueColor || attributes.visual->c_class == DirectColor) &&
                  channel_of_mask(static_cast<uint32_t>(attributes.visual->red_mask), format.red_shift,
                                  format.red_bits) &&
                  channel_of_mask(static_cast<uint32_t>(attributes.visual->green_mask), format.green_shift,
                                  format.green_bits) &&
                  channel_of_mask(static_cast<uint32_t>(attributes.visual->blue_mask), format.blue_shift,
                                  format.blue_bits);
    if (usable) {
        // The scaler writes 16- or 32-bit pixels in this process's byte order.
        XImage *probe = XCreateImage(display, attributes.visual, static_cast<unsigned>(attributes.depth), ZPixmap, 0,
                                     nullptr, 1, 1, 32, 0);
        usable = probe != nullptr && (probe->bits_per_pixel == 16 || probe->bits_per_pixel == 32) &&
                 probe->byte_order == (host_is_little_endian ? LSBFirst : MSBFirst);
        if (usable)
            format.bytes = probe->bits_per_pixel / 8;
        if (probe != nullptr)
            XDestroyImage(probe);
    }
    if (!usable || !scaler_writes(format))
        return nullptr;
    // A 32-bit depth's spare bits are alpha; a 30-bit one's are unused.
    if (attributes.depth == 32)
        format.opaque = 0xFFFFFFFFu & ~static_cast<uint32_t>(attributes.visual->red_mask |
                                                            attributes.visual->green_mask |
                                                            attributes.visual->blue_mask);
    return std::make_unique<x_server_presenter>(window, display, info.info.x11.window, attributes.visual,
                                                attributes.depth, format);
}
