#include "frontends/desktop/wayland_presenter.h"

#include <poll.h>
#include <string.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <algorithm>
#include <vector>

#include "frontends/desktop/buffer_rows.h"
#include "frontends/desktop/picture_layout.h"
#include "frontends/desktop/picture_scaler.h"
#include "frontends/desktop/window_system.h"

namespace {

// Every compositor takes it; the top byte is not looked at.
constexpr uint32_t shm_format = WL_SHM_FORMAT_XRGB8888;
constexpr pixel_format buffer_format{};
// Enough that one is nearly always free: the compositor lets a buffer go
// once the next one is up.
constexpr size_t buffers_at_most = 3;
// Paced by the compositor, how long a present waits for its word at most:
// it says nothing while the window is hidden, and the run goes on.
constexpr int longest_wait_ms = 250;

class wayland_presenter : public picture_presenter {
public:
    wayland_presenter(SDL_Window *window, wl_display *display, wl_surface *surface, wl_event_queue *queue,
                      wl_shm *shm, bool paced)
        : window_(window), display_(display), surface_(surface), queue_(queue), shm_(shm), paced_(paced)
    {
        // The frame callbacks come to this presenter's queue.
        if (paced_) {
            surface_on_queue_ = static_cast<wl_surface *>(wl_proxy_create_wrapper(surface_));
            wl_proxy_set_queue(reinterpret_cast<wl_proxy *>(surface_on_queue_), queue_);
        }
    }
    ~wayland_presenter() override;

    void prepare(const display_snapshot &display) override;
    void show() override;
    void window_changed() override { redraw_all_ = true; }
    void set_look(picture_look look) override
    {
        scaler_.set_look(look);
        redraw_all_ = true;
    }

private:
    struct buffer {
        wl_buffer *handle = nullptr;
        uint8_t *memory = nullptr;
        size_t bytes = 0;
        size_t index = 0;  // in rows_
        bool busy = false; // the compositor may read it
    };

    buffer *free_buffer();
    bool add_buffer();
    void release_buffers();
    // Paced: until the compositor says it is time for the next frame (the
    // frame callback of the last commit), or longest_wait_ms.
    void wait_for_the_compositor();
    // Paced: the commit asks for the callback that says when to draw next.
    void ask_for_the_next_frame();

    SDL_Window *window_;
    wl_display *display_; // SDL's connection
    wl_surface *surface_;
    wl_event_queue *queue_; // this presenter's events, apart from SDL's
    wl_shm *shm_;

    std::vector<std::unique_ptr<buffer>> buffers_;
    buffer_rows rows_;
    buffer *newest_ = nullptr; // the one the compositor shows
    pixel_size output_;
    int stride_ = 0;
    picture_scaler scaler_;
    bool redraw_all_ = true;
    std::vector<line_span> drawn_; // the rows of the picture drawn this time
    buffer *ready_ = nullptr;      // the buffer prepare drew, for show to commit
    bool ready_whole_ = false;
    bool unchanged_ = false;       // prepare found nothing to draw
    pixel_rect area_;
    bool paced_;                          // each present waits for the compositor's frame callback
    wl_surface *surface_on_queue_ = nullptr; // the surface, its callbacks on queue_
    wl_callback *next_frame_ = nullptr;   // asked for and not yet said
};

const wl_callback_listener frame_listener = {
    [](void *data, wl_callback *callback, uint32_t) {
        wl_callback_destroy(callback);
        *static_cast<wl_callback **>(data) = nullptr;
    },
};

const wl_buffer_listener buffer_listener = {
    [](void *data, wl_buffer *) { *static_cast<bool *>(data) = false; },
};

wayland_presenter::~wayland_presenter()
{
    if (next_frame_ != nullptr)
        wl_callback_destroy(next_frame_);
    if (surface_on_queue_ != nullptr)
        wl_proxy_wrapper_destroy(surface_on_queue_);
    release_buffers();
    wl_shm_destroy(shm_);
    wl_display_flush(display_);
    wl_event_queue_destroy(queue_);
}

void wayland_presenter::release_buffers()
{
    for (const std::unique_ptr<buffer> &b : buffers_) {
        wl_buffer_destroy(b->handle);
        munmap(b->memory, b->bytes);
    }
    buffers_.clear();
    rows_.reset(output_.height);
    newest_ = ready_ = nullptr;
}

bool wayland_presenter::add_buffer()
{
    stride_ = output_.width * buffer_format.bytes;
    const size_t bytes = static_cast<size_t>(stride_) * output_.height;
    const int fd = memfd_create("scroller-picture", MFD_CLOEXEC);
    if (fd < 0)
        return false;
    void *memory = ftruncate(fd, static_cast<off_t>(bytes)) == 0
                       ? mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0)
                       : MAP_FAILED;
    if (memory == MAP_FAILED) {
        close(fd);
        return false;
    }
    wl_shm_pool *pool = wl_shm_create_pool(shm_, fd, static_cast<int32_t>(bytes));
    close(fd);
    auto added = std::make_unique<buffer>();
    added->handle = wl_shm_pool_create_buffer(pool, 0, output_.width, output_.height, stride_, shm_format);
    wl_shm_pool_destroy(pool);
    added->memory = static_cast<uint8_t *>(memory);
    added->bytes = bytes;
    // Black all over, the bars with it; the picture comes from the buffer
    // shown last, or is drawn whole.
    added->index = rows_.add_buffer();
    wl_buffer_add_listener(added->handle, &buffer_listener, &added->busy);
    buffers_.push_back(std::move(added));
    return true;
}

wayland_presenter::buffer *wayland_presenter::free_buffer()
{
    // What the compositor has said so far, read by SDL's event loop.
    wl_display_dispatch_queue_pending(display_, queue_);
    for (int attempt = 0; attempt < 2; ++attempt) {
        for (const std::unique_ptr<buffer> &b : buffers_)
            if (!b->busy)
                return b.get();
        if (buffers_.size() < buffers_at_most)
            return add_buffer() ? buffers_.back().get() : nullptr;
        // All held: what the compositor has to say about them, waited for.
        if (wl_display_roundtrip_queue(display_, queue_) < 0)
            return nullptr;
    }
    return nullptr;
}

void wayland_presenter::wait_for_the_compositor()
{
    wl_display_dispatch_queue_pending(display_, queue_);
    const uint64_t deadline = SDL_GetTicks64() + longest_wait_ms;
    while (next_frame_ != nullptr) {
        // What SDL's event loop has not read yet is read here; its own
        // events wait on its queue for it.
        if (wl_display_prepare_read_queue(display_, queue_) != 0) {
            wl_display_dispatch_queue_pending(display_, queue_);
            continue;
        }
        wl_display_flush(display_);
        const uint64_t now = SDL_GetTicks64();
        pollfd readable{wl_display_get_fd(display_), POLLIN, 0};
        if (now >= deadline || poll(&readable, 1, static_cast<int>(deadline - now)) <= 0) {
            wl_display_cancel_read(display_);
            return;
        }
        if (wl_display_read_events(display_) < 0)
            return;
        wl_display_dispatch_queue_pending(display_, queue_);
    }
}

void wayland_presenter::ask_for_the_next_frame()
{
    if (!paced_ || next_frame_ != nullptr)
        return;
    next_frame_ = wl_surface_frame(surface_on_queue_);
    wl_callback_add_listener(next_frame_, &frame_listener, &next_frame_);
}

void wayland_presenter::prepare(const display_snapshot &display)
{
    ready_ = nullptr;
    unchanged_ = false;
    pixel_size output;
    SDL_GetWindowSizeInPixels(window_, &output.width, &output.height);
    if (output.width != output_.width || output.height != output_.height) {
        output_ = output;
        release_buffers();
        redraw_all_ = true;
    }
    const pixel_rect area = letterbox_4_3(output_);
    buffer *target = area.width > 0 && area.height > 0 ? free_buffer() : nullptr;
    // A snapshot not drawn takes its changes with it: the next one drawn
    // draws everything.
    if (target == nullptr) {
        redraw_all_ = true;
        return;
    }
    const bool whole = redraw_all_ || newest_ == nullptr;
    if (whole)
        scaler_.invalidate();
    redraw_all_ = false;
    uint8_t *picture = target->memory + static_cast<size_t>(area.y) * stride_ +
                       static_cast<size_t>(area.x) * buffer_format.bytes;
    scaler_.draw(display, {area.width, area.height}, buffer_format, picture, stride_, drawn_);
    // Nothing changed: the picture up is the picture, and this buffer keeps
    // what it had.
    if (!whole && drawn_.empty()) {
        unchanged_ = true;
        return;
    }
    for (const line_span &rows : rows_.drawn(target->index, drawn_, area.y))
        if (newest_ != nullptr && newest_ != target)
            memcpy(target->memory + static_cast<size_t>(rows.first) * stride_,
                   newest_->memory + static_cast<size_t>(rows.first) * stride_,
                   static_cast<size_t>(rows.count) * stride_);
    ready_ = target;
    ready_whole_ = whole;
    area_ = area;
}

void wayland_presenter::show()
{
    if (paced_)
        wait_for_the_compositor();
    if (ready_ == nullptr) {
        // Paced, the compositor is still asked when to go on.
        if (unchanged_ && paced_ && next_frame_ == nullptr) {
            ask_for_the_next_frame();
            wl_surface_commit(surface_);
            wl_display_flush(display_);
        }
        return;
    }
    wl_surface_attach(surface_, ready_->handle, 0, 0);
    const bool by_buffer =
        wl_proxy_get_version(reinterpret_cast<wl_proxy *>(surface_)) >= WL_SURFACE_DAMAGE_BUFFER_SINCE_VERSION;
    auto damage = [&](int x, int y, int width, int height) {
        if (by_buffer)
            wl_surface_damage_buffer(surface_, x, y, width, height);
        else
            wl_surface_damage(surface_, x, y, width, height);
    };
    if (ready_whole_)
        damage(0, 0, output_.width, output_.height);
    else
        for (const line_span &rows : drawn_)
            damage(area_.x, area_.y + rows.first, area_.width, rows.count);
    ask_for_the_next_frame();
    wl_surface_commit(surface_);
    ready_->busy = true;
    newest_ = ready_;
    ready_ = nullptr;
    // Sent, not waited for: the compositor draws while this process sleeps.
    wl_display_flush(display_);
}

struct globals {
    wl_shm *shm = nullptr;
};

const wl_registry_listener registry_listener = {
    [](void *data, wl_registry *registry, uint32_t name, const char *interface, uint32_t) {
        if (strcmp(interface, wl_shm_interface.name) == 0)
            static_cast<globals *>(data)->shm =
                static_cast<wl_shm *>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
    },
    [](void *, wl_registry *, uint32_t) {},
};

} // namespace

std::unique_ptr<picture_presenter> open_wayland_presenter(SDL_Window *window, bool paced)
{
    wayland_window_handles handles;
    if (!wayland_window_of(window, handles))
        return nullptr;
    wl_display *display = handles.display;
    // The presenter's own queue: SDL's event loop reads the connection, and
    // the buffers' events wait there until the presenter looks.
    wl_event_queue *queue = wl_display_create_queue(display);
    auto *wrapper = static_cast<wl_display *>(wl_proxy_create_wrapper(display));
    wl_proxy_set_queue(reinterpret_cast<wl_proxy *>(wrapper), queue);
    wl_registry *registry = wl_display_get_registry(wrapper);
    wl_proxy_wrapper_destroy(wrapper);
    globals found;
    wl_registry_add_listener(registry, &registry_listener, &found);
    wl_display_roundtrip_queue(display, queue);
    wl_registry_destroy(registry);
    if (found.shm == nullptr) {
        wl_event_queue_destroy(queue);
        return nullptr;
    }
    return std::make_unique<wayland_presenter>(window, display, handles.surface, queue, found.shm, paced);
}
