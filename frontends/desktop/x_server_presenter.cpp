#include "frontends/desktop/x_server_presenter.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "frontends/desktop/changed_columns.h"
#include "frontends/desktop/picture_layout.h"
#include "frontends/desktop/picture_scaler.h"
#include "frontends/desktop/window_system.h"

namespace {

constexpr bool host_is_little_endian = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__;

// Two sets of rows take turns: the server may still be reading the set put
// last while the next frame is drawn into the other.
constexpr size_t row_sets = 2;
// A run of at least this many rows is compared with what it showed before,
// so that the server fills only what changed of it; a shorter run's
// comparison would cost about what the fill it saves does, and is filled
// across.
constexpr int rows_worth_comparing = 3;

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

    void prepare(const display_snapshot &display) override;
    void show() override;
    pixel_size window_size() const override { return server_size_; }
    bool draws_crt() const override { return cells_ == nullptr; }
    void window_changed() override { redraw_all_ = true; }
    void set_look(picture_look look) override
    {
        scaler_.set_look(look);
        redraw_all_ = true;
    }

private:
    // One row of each run not the same as another, top to bottom, as the
    // server reads them: through shared memory where it can, else sent in
    // the requests.
    struct row_set {
        XImage *image = nullptr;
        XShmSegmentInfo shared{};
        bool in_use = false;     // the server may not have read it yet
        unsigned long fence = 0; // until it has done this request
    };
    // A one-row pixmap the server fills a run's changed pixels from.
    struct tile {
        Pixmap pixmap;
        GC gc;
    };
    // What show() sends for a row: the stretch of it that changed, into
    // its tile, and the rectangles of the window filled from that.
    struct row_put {
        int row;           // in the row set
        int first, count;  // columns
        std::vector<XRectangle> fills;
    };
    // Rows that show on one line of the window alone (every row of the crt
    // look): put straight on the window whole, adjacent ones in one
    // request, with no comparison and no tile, which would cost more than
    // they save for a row shown once.
    struct direct_put {
        int row;   // the first in the row set
        int y;     // the first in the window
        int count; // rows
    };

    static int SDLCALL note_configure(void *presenter, SDL_Event *event);
    void follow_colour_map(const display_snapshot &display);
    bool ensure_rows(row_set &set, int width, int rows);
    bool attach_shared(row_set &set, int width, int rows);
    void release_rows(row_set &set);
    void wait_until_read(row_set &set);
    const tile &tile_at(size_t index);
    void release_tiles();
    // prepare()'s steps: the window's size and the set of rows to draw
    // into; each run's row scaled; what changed of it noted; the changed
    // stretches stored for the server.
    bool begin_frame();
    void keep_rows(const display_snapshot &display, const std::vector<row_run> &runs);
    void note_run(const row_run &run, int row, bool whole);
    void note_direct(const row_run &run, int row);
    void put_direct(const direct_put &put, bool last);
    void store_puts();
    void fill_bars();
    void put_row(const row_put &put, bool last);

    SDL_Window *window_;
    Display *display_; // SDL's connection
    Window target_;
    Visual *visual_;
    int depth_;
    pixel_format format_;
    GC gc_;          // black, for the bars; and the one rows are put with
    bool can_share_; // the server can read this process's memory

    row_set sets_[row_sets];
    size_t set_ = 0;             // the one prepare drew into
    std::vector<tile> tiles_;
    int tiles_width_ = 0, tiles_x_ = 0;
    picture_scaler scaler_;
    std::vector<uint8_t> kept_;   // this frame's rows, one a run not the same as another
    std::vector<uint8_t> before_; // each run's first row as last drawn, the picture's height
    std::vector<line_span> spans_;
    std::vector<int> row_of_;     // each run's row in the set
    std::vector<uint8_t> direct_; // each run's row: put straight on the window
    std::vector<uint8_t> before_known_; // each line of before_: as last shown
    std::vector<direct_put> directs_;
    std::vector<row_put> puts_;   // for show(), one a row that changed
    size_t puts_used_ = 0;
    std::vector<int> put_of_;     // each row's put, -1 for none yet
    pixel_size output_;
    pixel_rect area_;
    bool redraw_all_ = true;
    bool bars_due_ = false;
    // The window's size as the X server last said, which SDL's can differ
    // from: full screen asked for where no window manager grants it.
    pixel_size server_size_;
    std::unique_ptr<colour_cells> cells_; // on a screen with a colour map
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
    for (row_set &set : sets_)
        release_rows(set);
    XFreeGC(display_, gc_);
    XSync(display_, False);
}

bool x_server_presenter::attach_shared(row_set &set, int width, int rows)
{
    set.image = XShmCreateImage(display_, visual_, static_cast<unsigned>(depth_), ZPixmap, nullptr, &set.shared,
                                static_cast<unsigned>(width), static_cast<unsigned>(rows));
    if (set.image == nullptr)
        return false;
    set.shared.shmid = shmget(IPC_PRIVATE, static_cast<size_t>(set.image->bytes_per_line) * rows, IPC_CREAT | 0600);
    void *memory = set.shared.shmid < 0 ? reinterpret_cast<void *>(-1) : shmat(set.shared.shmid, nullptr, 0);
    if (memory != reinterpret_cast<void *>(-1)) {
        set.shared.shmaddr = set.image->data = static_cast<char *>(memory);
        set.shared.readOnly = True;
        // A server that can't reach the segment refuses it; that is no lost
        // window, only a reason to send the rows in the requests.
        attach_failed = false;
        XSync(display_, False);
        const auto previous = XSetErrorHandler(note_attach_failure);
        const bool attached = XShmAttach(display_, &set.shared) && (XSync(display_, False), !attach_failed);
        XSetErrorHandler(previous);
        // Gone once both sides let go of it, even if this process is killed.
        shmctl(set.shared.shmid, IPC_RMID, nullptr);
        if (attached)
            return true;
        shmdt(memory);
    } else if (set.shared.shmid >= 0) {
        shmctl(set.shared.shmid, IPC_RMID, nullptr);
    }
    set.image->data = nullptr;
    XDestroyImage(set.image);
    set.image = nullptr;
    return false;
}

bool x_server_presenter::ensure_rows(row_set &set, int width, int rows)
{
    if (set.image != nullptr && set.image->width == width && set.image->height >= rows)
        return true;
    release_rows(set);
    if (can_share_ && attach_shared(set, width, rows))
        return true;
    can_share_ = false;
    set.image = XCreateImage(display_, visual_, static_cast<unsigned>(depth_), ZPixmap, 0, nullptr,
                             static_cast<unsigned>(width), static_cast<unsigned>(rows), 32, 0);
    if (set.image == nullptr)
        return false;
    set.image->data = static_cast<char *>(malloc(static_cast<size_t>(set.image->bytes_per_line) * rows));
    if (set.image->data == nullptr) {
        XDestroyImage(set.image);
        set.image = nullptr;
        return false;
    }
    return true;
}

void x_server_presenter::release_rows(row_set &set)
{
    if (set.image == nullptr)
        return;
    if (set.shared.shmaddr != nullptr && set.image->data == set.shared.shmaddr) {
        wait_until_read(set);
        XShmDetach(display_, &set.shared);
        XSync(display_, False);
        shmdt(set.shared.shmaddr);
        set.image->data = nullptr;
        set.shared = {};
    }
    XDestroyImage(set.image);
    set.image = nullptr;
}

void x_server_presenter::wait_until_read(row_set &set)
{
    // The last put's completion event is one SDL passes over among the
    // window's events; reading it tells Xlib that the server has done every
    // request up to it. It had a frame's time or two to: this rarely waits.
    auto done = [&] { return static_cast<long>(LastKnownRequestProcessed(display_) - set.fence) >= 0; };
    // What the server has sent is read without waiting, and left for SDL.
    if (set.in_use && !done())
        XEventsQueued(display_, QueuedAfterReading);
    if (set.in_use && !done())
        XSync(display_, False);
    set.in_use = false;
}

const x_server_presenter::tile &x_server_presenter::tile_at(size_t index)
{
    if (area_.width != tiles_width_ || area_.x != tiles_x_) {
        release_tiles();
        tiles_width_ = area_.width;
        tiles_x_ = area_.x;
    }
    while (tiles_.size() <= index) {
        const Pixmap pixmap =
            XCreatePixmap(display_, target_, static_cast<unsigned>(area_.width), 1, static_cast<unsigned>(depth_));
        XGCValues values;
        values.fill_style = FillTiled;
        values.tile = pixmap;
        values.ts_x_origin = area_.x;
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

void x_server_presenter::note_run(const row_run &run, int row, bool whole)
{
    // The run's new row against what its first row showed before: every
    // row of a run always shows the same pixels, since the scaler draws a
    // run whole.
    const size_t row_bytes = static_cast<size_t>(area_.width) * format_.bytes;
    const uint8_t *now = kept_.data() + static_cast<size_t>(row) * row_bytes;
    uint8_t *before = before_.data() + static_cast<size_t>(run.first) * row_bytes;
    uint8_t &known = before_known_[static_cast<size_t>(run.first)];
    const bool compared = run.count >= rows_worth_comparing;
    if (whole || !known || !compared)
        spans_.assign(1, {0, area_.width});
    else
        changed_columns(now, before, area_.width, format_.bytes, spans_);
    if (spans_.empty())
        return;
    if (compared)
        memcpy(before, now, row_bytes);
    known = compared;
    if (put_of_[static_cast<size_t>(row)] < 0) {
        if (puts_.size() <= puts_used_)
            puts_.resize(puts_used_ + 1);
        row_put &put = puts_[puts_used_];
        put.row = row;
        put.first = area_.width;
        put.count = 0;
        put.fills.clear();
        put_of_[static_cast<size_t>(row)] = static_cast<int>(puts_used_++);
    }
    row_put &put = puts_[static_cast<size_t>(put_of_[static_cast<size_t>(row)])];
    const int end = std::max(put.first + put.count, spans_.back().first + spans_.back().count);
    put.first = std::min(put.first, spans_.front().first);
    put.count = end - put.first;
    for (const line_span &span : spans_)
        put.fills.push_back({static_cast<short>(area_.x + span.first), static_cast<short>(area_.y + run.first),
                             static_cast<unsigned short>(span.count), static_cast<unsigned short>(run.count)});
}

void x_server_presenter::note_direct(const row_run &run, int row)
{
    // Its line of before_ is not kept up: compared again only once known.
    before_known_[static_cast<size_t>(run.first)] = 0;
    const int y = area_.y + run.first;
    if (!directs_.empty()) {
        direct_put &last = directs_.back();
        if (last.row + last.count == row && last.y + last.count == y) {
            ++last.count;
            return;
        }
    }
    directs_.push_back({row, y, 1});
}

bool x_server_presenter::begin_frame()
{
    puts_used_ = 0;
    directs_.clear();
    bars_due_ = false;
    if (server_size_.width != output_.width || server_size_.height != output_.height)
        redraw_all_ = true;
    output_ = server_size_;
    area_ = letterbox_4_3(output_);
    // The other set, once the server is done with it; a run per row of the
    // picture at most.
    set_ = (set_ + 1) % row_sets;
    row_set &set = sets_[set_];
    wait_until_read(set);
    if (area_.width <= 0 || area_.height <= 0 || !ensure_rows(set, area_.width, area_.height)) {
        redraw_all_ = true;
        return false;
    }
    return true;
}

void x_server_presenter::keep_rows(const display_snapshot &display, const std::vector<row_run> &runs)
{
    // A row for each run not the same as another, one after another, in
    // this process's memory, where it is compared with the row before.
    const size_t row_bytes = static_cast<size_t>(area_.width) * format_.bytes;
    row_of_.assign(runs.size(), -1);
    int rows = 0;
    for (size_t i = 0; i < runs.size(); ++i)
        if (runs[i].same_as < 0)
            row_of_[i] = rows++;
    // A row shown by one run of one line goes straight to the set.
    direct_.assign(static_cast<size_t>(rows), 1);
    for (size_t i = 0; i < runs.size(); ++i) {
        const int row = row_of_[runs[i].same_as >= 0 ? static_cast<size_t>(runs[i].same_as) : i];
        if (runs[i].same_as >= 0 || runs[i].count != 1)
            direct_[static_cast<size_t>(row)] = 0;
    }
    kept_.resize(static_cast<size_t>(rows) * row_bytes);
    const row_set &set = sets_[set_];
    for (size_t i = 0; i < runs.size(); ++i) {
        if (runs[i].same_as >= 0)
            continue;
        const size_t row = static_cast<size_t>(row_of_[i]);
        const void *scaled = scaler_.scaled_run(display, runs[i]);
        if (direct_[row])
            picture_scaler::store(set.image->data + row * set.image->bytes_per_line, scaled, row_bytes);
        else
            memcpy(kept_.data() + row * row_bytes, scaled, row_bytes);
    }
    put_of_.assign(static_cast<size_t>(rows), -1);
}

void x_server_presenter::store_puts()
{
    // Only the stretch of each row that the server is to read goes to it.
    const row_set &set = sets_[set_];
    const size_t bytes = static_cast<size_t>(format_.bytes);
    const size_t row_bytes = static_cast<size_t>(area_.width) * bytes;
    for (size_t t = 0; t < puts_used_; ++t) {
        const row_put &put = puts_[t];
        const size_t from = static_cast<size_t>(put.first) * bytes;
        picture_scaler::store(set.image->data + static_cast<size_t>(put.row) * set.image->bytes_per_line + from,
                              kept_.data() + static_cast<size_t>(put.row) * row_bytes + from,
                              static_cast<size_t>(put.count) * bytes);
    }
    scaler_.finish_runs();
}

void x_server_presenter::prepare(const display_snapshot &display)
{
    if (!begin_frame())
        return;
    if (cells_ != nullptr)
        follow_colour_map(display);
    const bool whole = redraw_all_;
    if (whole) {
        scaler_.invalidate();
        before_.assign(static_cast<size_t>(area_.width) * format_.bytes * area_.height, 0);
        before_known_.assign(static_cast<size_t>(area_.height), 1);
    }
    bars_due_ = redraw_all_;
    redraw_all_ = false;
    const std::vector<row_run> &runs = scaler_.changed_runs(display, {area_.width, area_.height}, format_);
    keep_rows(display, runs);
    for (size_t i = 0; i < runs.size(); ++i) {
        const int row = row_of_[runs[i].same_as >= 0 ? static_cast<size_t>(runs[i].same_as) : i];
        if (direct_[static_cast<size_t>(row)])
            note_direct(runs[i], row);
        else
            note_run(runs[i], row, whole);
    }
    store_puts();
}

void x_server_presenter::fill_bars()
{
    XRectangle bars[4];
    int count = 0;
    auto add = [&](int x, int y, int width, int height) {
        if (width > 0 && height > 0)
            bars[count++] = {static_cast<short>(x), static_cast<short>(y), static_cast<unsigned short>(width),
                             static_cast<unsigned short>(height)};
    };
    const pixel_rect &a = area_;
    add(0, 0, a.x, output_.height);
    add(a.x + a.width, 0, output_.width - a.x - a.width, output_.height);
    add(a.x, 0, a.width, a.y);
    add(a.x, a.y + a.height, a.width, output_.height - a.y - a.height);
    if (count > 0)
        XFillRectangles(display_, target_, gc_, bars, count);
}

void x_server_presenter::put_row(const row_put &put, bool last)
{
    row_set &set = sets_[set_];
    const Pixmap to = tiles_[static_cast<size_t>(&put - puts_.data())].pixmap;
    const unsigned count = static_cast<unsigned>(put.count);
    if (!can_share_) {
        XPutImage(display_, to, gc_, set.image, put.first, put.row, put.first, 0, count, 1);
        return;
    }
    // The last put's completion event says when the server is done with the set.
    if (last) {
        set.fence = NextRequest(display_);
        set.in_use = true;
    }
    XShmPutImage(display_, to, gc_, set.image, put.first, put.row, put.first, 0, count, 1, last ? True : False);
}

void x_server_presenter::put_direct(const direct_put &put, bool last)
{
    row_set &set = sets_[set_];
    const unsigned width = static_cast<unsigned>(area_.width), rows = static_cast<unsigned>(put.count);
    if (!can_share_) {
        XPutImage(display_, target_, gc_, set.image, 0, put.row, area_.x, put.y, width, rows);
        return;
    }
    if (last) {
        set.fence = NextRequest(display_);
        set.in_use = true;
    }
    XShmPutImage(display_, target_, gc_, set.image, 0, put.row, area_.x, put.y, width, rows, last ? True : False);
}

void x_server_presenter::show()
{
    if (bars_due_)
        fill_bars();
    bars_due_ = false;
    for (size_t d = 0; d < directs_.size(); ++d)
        put_direct(directs_[d], puts_used_ == 0 && d + 1 == directs_.size());
    directs_.clear();
    // Each changed row's changed stretch into a tile of its own, then the
    // server fills only the changed pixels of the rows that show it from
    // that: two requests a row, and no pixel the frame left alone.
    for (size_t t = 0; t < puts_used_; ++t)
        tile_at(t);
    for (size_t t = 0; t < puts_used_; ++t)
        put_row(puts_[t], t + 1 == puts_used_);
    for (size_t t = 0; t < puts_used_; ++t)
        XFillRectangles(display_, target_, tiles_[t].gc, puts_[t].fills.data(), static_cast<int>(puts_[t].fills.size()));
    puts_used_ = 0;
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
