#include "frontends/desktop/display_window.h"

#include <stdio.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "frontends/common/display_image.h"
#include "frontends/desktop/picture_layout.h"
#include "frontends/desktop/picture_presenter.h"
#include "frontends/desktop/sharp_scaler.h"
#include "frontends/desktop/x_server_presenter.h"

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

// The renderer scales on the GPU: nearest neighbour into a texture of whole
// multiples, then smoothed to the window. With vsync each present waits for
// the display's refresh.
class renderer_presenter : public picture_presenter {
public:
    explicit renderer_presenter(SDL_Renderer *renderer) : renderer_(renderer) {}
    ~renderer_presenter() override
    {
        if (enlarged_ != nullptr)
            SDL_DestroyTexture(enlarged_);
        if (picture_ != nullptr)
            SDL_DestroyTexture(picture_);
        SDL_DestroyRenderer(renderer_);
    }

    void show(const display_snapshot &display) override;
    void set_look(picture_look look) override
    {
        look_ = look;
        lit_rows_ = -1;
    }

private:
    // The picture to go up to the GPU, and the lines of it that changed:
    // the scan lines, or in the crt look every shown row, 320 wide.
    const rgb_image &picture(const display_snapshot &display, int shown_rows, scan_line_span &lines);
    bool ensure_picture_texture(pixel_size size);
    bool ensure_enlarged_texture(pixel_size size);

    SDL_Renderer *renderer_;
    picture_look look_ = picture_look::sharp;
    rgb_image image_;                  // the picture as last drawn
    rgb_image lit_;                    // the same in the crt look, shown rows high
    std::unique_ptr<crt_beams> beams_; // for lit_rows_ rows
    int lit_rows_ = -1;                // -1: lit_ is to be drawn whole
    SDL_Texture *picture_ = nullptr;   // the same, as the GPU has it
    SDL_Texture *enlarged_ = nullptr;  // whole multiples of it, smoothed to the window
    pixel_size picture_size_;
    pixel_size enlarged_size_;
};

bool renderer_presenter::ensure_picture_texture(pixel_size size)
{
    if (picture_ != nullptr && size.width == picture_size_.width && size.height == picture_size_.height)
        return true;
    if (picture_ != nullptr)
        SDL_DestroyTexture(picture_);
    picture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB24, SDL_TEXTUREACCESS_STREAMING, size.width,
                                 size.height);
    if (picture_ == nullptr)
        return false;
    SDL_SetTextureScaleMode(picture_, SDL_ScaleModeNearest);
    picture_size_ = size;
    return true;
}

bool renderer_presenter::ensure_enlarged_texture(pixel_size size)
{
    if (enlarged_ != nullptr && size.width == enlarged_size_.width && size.height == enlarged_size_.height)
        return true;
    if (enlarged_ != nullptr)
        SDL_DestroyTexture(enlarged_);
    enlarged_ = nullptr;
    if (!SDL_RenderTargetSupported(renderer_))
        return false;
    enlarged_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_TARGET, size.width,
                                  size.height);
    if (enlarged_ == nullptr)
        return false;
    SDL_SetTextureScaleMode(enlarged_, SDL_ScaleModeLinear);
    enlarged_size_ = size;
    return true;
}

const rgb_image &renderer_presenter::picture(const display_snapshot &display, int shown_rows, scan_line_span &lines)
{
    lines = update_display_image(display, image_);
    if (drawn_look(look_, shown_rows) != picture_look::crt || image_.width != graphics_image_width) {
        lit_rows_ = -1;
        return image_;
    }
    // The rows lit by a scan line that changed, or all of them for a new
    // height.
    const bool every_row = lit_rows_ != shown_rows;
    if (every_row) {
        beams_ = std::make_unique<crt_beams>(shown_rows);
        lit_rows_ = shown_rows;
        lit_.width = image_.width;
        lit_.height = shown_rows;
        lit_.pixels.resize(static_cast<size_t>(lit_.width) * shown_rows * 3);
    }
    const size_t bytes = static_cast<size_t>(lit_.width) * 3;
    auto line = [&](const beam_part &part) { return part.scan_line >= 0 ? image_.at(0, part.scan_line) : nullptr; };
    auto changed = [&](const beam_part &part) { return part.scan_line >= lines.first && part.scan_line < lines.end; };
    scan_line_span rows{shown_rows, 0};
    for (int y = 0; y < shown_rows; ++y) {
        const beam_row &row = beams_->row(y);
        if (!every_row && !changed(row.upper) && !changed(row.lower))
            continue;
        rows.first = std::min(rows.first, y);
        rows.end = y + 1;
        light_row(line(row.upper), beams_->table(row.upper.table), line(row.lower), beams_->table(row.lower.table),
                  lit_.pixels.data() + bytes * static_cast<size_t>(y), bytes);
    }
    lines = rows.first < rows.end ? rows : scan_line_span{};
    return lit_;
}

void renderer_presenter::show(const display_snapshot &display)
{
    pixel_size output;
    SDL_GetRendererOutputSize(renderer_, &output.width, &output.height);
    const pixel_rect shown = letterbox_4_3(output);
    const SDL_Rect destination{shown.x, shown.y, shown.width, shown.height};

    scan_line_span lines;
    const rgb_image &image = picture(display, shown.height, lines);
    const pixel_size size{image.width, image.height};
    const bool new_texture = picture_ == nullptr || size.width != picture_size_.width ||
                             size.height != picture_size_.height;
    if (!ensure_picture_texture(size))
        return;
    if (new_texture)
        lines = {0, size.height};
    // Only the lines drawn again go up to the GPU.
    if (lines.first < lines.end) {
        const SDL_Rect rows{0, lines.first, size.width, lines.end - lines.first};
        SDL_UpdateTexture(picture_, &rows, image.at(0, lines.first), size.width * 3);
    }

    // Without render targets the picture goes up unsmoothed: still sharp,
    // only uneven by a pixel here and there.
    SDL_Texture *source = picture_;
    if (ensure_enlarged_texture(sharp_prescale_size(size, {shown.width, shown.height})) &&
        SDL_SetRenderTarget(renderer_, enlarged_) == 0) {
        SDL_RenderCopy(renderer_, picture_, nullptr, nullptr);
        SDL_SetRenderTarget(renderer_, nullptr);
        source = enlarged_;
    }
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    SDL_RenderCopy(renderer_, source, nullptr, &destination);
    SDL_RenderPresent(renderer_);
}

// 32-bit pixels with 8 bits to a channel on byte boundaries, which the
// scaler writes as they are.
bool packs_directly(const SDL_PixelFormat &format)
{
    return format.BytesPerPixel == 4 && format.Rloss == 0 && format.Gloss == 0 && format.Bloss == 0 &&
           format.Rshift % 8 == 0 && format.Gshift % 8 == 0 && format.Bshift % 8 == 0 &&
           (format.Amask == 0 || format.Aloss == 0);
}

pixel_packing packing_of(const SDL_PixelFormat &format)
{
    return {format.Rshift, format.Gshift, format.Bshift, format.Amask};
}

// The CPU scales into the window's own pixels, the rows that changed, and
// sends the X server (or whatever holds the window) only those rows.
class surface_presenter : public picture_presenter {
public:
    explicit surface_presenter(SDL_Window *window) : window_(window) {}
    ~surface_presenter() override
    {
        if (shadow_ != nullptr)
            SDL_FreeSurface(shadow_);
    }

    void show(const display_snapshot &display) override;
    void window_changed() override { redraw_all_ = true; }
    void set_look(picture_look look) override
    {
        scaler_.set_look(look);
        redraw_all_ = true;
    }

private:
    SDL_Surface *target_for(SDL_Surface *surface, const pixel_rect &shown);

    SDL_Window *window_;
    sharp_scaler scaler_;
    // Where the window's pixels are of another format (16-bit, say), the
    // scaler draws here and SDL converts the rows it drew.
    SDL_Surface *shadow_ = nullptr;
    pixel_size output_;
    bool redraw_all_ = true;
    std::vector<row_span> changed_;
    std::vector<SDL_Rect> rects_;
};

SDL_Surface *surface_presenter::target_for(SDL_Surface *surface, const pixel_rect &shown)
{
    if (packs_directly(*surface->format))
        return surface;
    if (shadow_ == nullptr || shadow_->w != shown.width || shadow_->h != shown.height) {
        if (shadow_ != nullptr)
            SDL_FreeSurface(shadow_);
        shadow_ = SDL_CreateRGBSurfaceWithFormat(0, shown.width, shown.height, 32, SDL_PIXELFORMAT_RGB888);
    }
    return shadow_;
}

void surface_presenter::show(const display_snapshot &display)
{
    // A snapshot not drawn takes its changes with it: the next one drawn
    // draws everything.
    SDL_Surface *surface = SDL_GetWindowSurface(window_);
    if (surface == nullptr) {
        redraw_all_ = true;
        return;
    }
    if (surface->w != output_.width || surface->h != output_.height)
        redraw_all_ = true;
    output_ = {surface->w, surface->h};
    const pixel_rect shown = letterbox_4_3(output_);
    SDL_Surface *target = target_for(surface, shown);
    if (target == nullptr || shown.width <= 0 || shown.height <= 0 ||
        (SDL_MUSTLOCK(target) && SDL_LockSurface(target) != 0)) {
        redraw_all_ = true;
        return;
    }
    // Drawn whole, the bars around the picture are black once and stay so.
    if (redraw_all_) {
        SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
        scaler_.invalidate();
    }

    uint8_t *pixels = static_cast<uint8_t *>(target->pixels);
    if (target == surface)
        pixels += static_cast<size_t>(shown.y) * target->pitch + static_cast<size_t>(shown.x) * 4;
    scaler_.draw(display, {shown.width, shown.height}, packing_of(*target->format), pixels, target->pitch, changed_);
    if (SDL_MUSTLOCK(target))
        SDL_UnlockSurface(target);

    rects_.clear();
    for (const row_span &rows : changed_) {
        SDL_Rect rect{shown.x, shown.y + rows.first, shown.width, rows.count};
        if (target != surface) {
            SDL_Rect from{0, rows.first, shown.width, rows.count};
            SDL_BlitSurface(shadow_, &from, surface, &rect);
        }
        rects_.push_back(rect);
    }
    // Only the rows drawn go to the X server, but all of it after a redraw.
    if (redraw_all_)
        SDL_UpdateWindowSurface(window_);
    else if (!rects_.empty())
        SDL_UpdateWindowSurfaceRects(window_, rects_.data(), static_cast<int>(rects_.size()));
    redraw_all_ = false;
}

} // namespace

std::array<presenter_kind, 3> presenter_order(bool renderer_named, bool vsync_wanted)
{
    using kind = presenter_kind;
    if (renderer_named || vsync_wanted)
        return {kind::renderer, kind::x_server, kind::window_surface};
    return {kind::x_server, kind::window_surface, kind::renderer};
}

display_window::display_window() = default;

display_window::~display_window()
{
    presenter_.reset();
    if (window_ != nullptr)
        SDL_DestroyWindow(window_);
}

bool display_window::open(const char *title, const std::function<bool(int refresh_hz)> &wants_vsync,
                          std::string &error)
{
    title_ = title;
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

    const bool renderer_named = SDL_GetHint(SDL_HINT_RENDER_DRIVER) != nullptr;
    const bool want_vsync = wants_vsync(refresh_hz());
    for (const presenter_kind kind : presenter_order(renderer_named, want_vsync))
        if (open_presenter(kind, renderer_named, want_vsync))
            return true;
    error = SDL_GetError();
    return false;
}

bool display_window::open_presenter(presenter_kind kind, bool renderer_named, bool want_vsync)
{
    switch (kind) {
    case presenter_kind::renderer:
        return open_renderer(renderer_named, want_vsync);
    case presenter_kind::x_server:
        presenter_ = open_x_server_presenter(window_);
        return presenter_ != nullptr;
    case presenter_kind::window_surface:
        return open_window_surface();
    }
    return false;
}

bool display_window::open_renderer(bool named, bool want_vsync)
{
    // A renderer the user named is taken as it comes; otherwise only one
    // that says it is accelerated is worth its cost.
    const Uint32 flags = (named ? 0 : SDL_RENDERER_ACCELERATED) | (want_vsync ? SDL_RENDERER_PRESENTVSYNC : 0);
    SDL_Renderer *renderer = SDL_CreateRenderer(window_, -1, flags);
    if (renderer == nullptr)
        return false;
    SDL_RendererInfo info;
    vsync_ = want_vsync && SDL_GetRendererInfo(renderer, &info) == 0 && (info.flags & SDL_RENDERER_PRESENTVSYNC);
    // Taken for its vsync, a renderer that can't wait for the display is
    // only dearer than the window's own pixels.
    if (!named && !vsync_) {
        SDL_DestroyRenderer(renderer);
        return false;
    }
    presenter_ = std::make_unique<renderer_presenter>(renderer);
    return true;
}

bool display_window::open_window_surface()
{
    // The window's own pixels as the windowing system gives them (X11's
    // shared memory), not a renderer that SDL would otherwise put behind
    // them.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_GetWindowSurface(window_) == nullptr)
        return false;
    presenter_ = std::make_unique<surface_presenter>(window_);
    return true;
}

void display_window::show(const display_snapshot &display)
{
    presenter_->show(display);
    if (look_ != picture_look::crt || said_look_falls_back_)
        return;
    pixel_size output;
    SDL_GetWindowSizeInPixels(window_, &output.width, &output.height);
    const int rows = letterbox_4_3(output).height;
    if (drawn_look(look_, rows) == picture_look::sharp) {
        fprintf(stderr, "scroller: %s\n", crt_fallback_note(rows).text);
        said_look_falls_back_ = true;
    }
}

void display_window::set_look(picture_look look)
{
    look_ = look;
    presenter_->set_look(look);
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

void display_window::set_paused(bool paused)
{
    SDL_SetWindowTitle(window_, (paused ? title_ + " (paused)" : title_).c_str());
}
