#include "frontends/desktop/window_surface_presenter.h"

#include <vector>

#include "frontends/desktop/picture_layout.h"
#include "frontends/desktop/picture_scaler.h"

namespace {

// The surface's pixels as the scaler sees them; false where it can't
// write them (8 or 24 bits a pixel).
bool format_of(const SDL_PixelFormat &surface, pixel_format &format)
{
    format.bytes = surface.BytesPerPixel;
    format.opaque = surface.Amask;
    return channel_of_mask(surface.Rmask, format.red_shift, format.red_bits) &&
           channel_of_mask(surface.Gmask, format.green_shift, format.green_bits) &&
           channel_of_mask(surface.Bmask, format.blue_shift, format.blue_bits) && scaler_writes(format);
}

class surface_presenter : public picture_presenter {
public:
    explicit surface_presenter(SDL_Window *window) : window_(window) {}
    ~surface_presenter() override
    {
        if (shadow_ != nullptr)
            SDL_FreeSurface(shadow_);
    }

    void prepare(const display_snapshot &display) override;
    void show() override;
    void window_changed() override { redraw_all_ = true; }
    void set_look(picture_look look) override
    {
        scaler_.set_look(look);
        redraw_all_ = true;
    }

private:
    SDL_Surface *target_for(SDL_Surface *surface, const pixel_rect &area, pixel_format &format);

    SDL_Window *window_;
    picture_scaler scaler_;
    // Where the window's pixels are of a format the scaler can't write, it
    // draws here and SDL converts the rows it drew.
    SDL_Surface *shadow_ = nullptr;
    pixel_size output_;
    bool redraw_all_ = true;
    bool show_all_ = false; // show() puts up the whole window, not rects_
    std::vector<line_span> changed_;
    std::vector<SDL_Rect> rects_;
};

SDL_Surface *surface_presenter::target_for(SDL_Surface *surface, const pixel_rect &area, pixel_format &format)
{
    if (format_of(*surface->format, format))
        return surface;
    format = pixel_format{};
    if (shadow_ == nullptr || shadow_->w != area.width || shadow_->h != area.height) {
        if (shadow_ != nullptr)
            SDL_FreeSurface(shadow_);
        shadow_ = SDL_CreateRGBSurfaceWithFormat(0, area.width, area.height, 32, SDL_PIXELFORMAT_RGB888);
    }
    return shadow_;
}

void surface_presenter::prepare(const display_snapshot &display)
{
    rects_.clear();
    show_all_ = false;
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
    const pixel_rect area = letterbox_4_3(output_);
    pixel_format format;
    SDL_Surface *target = target_for(surface, area, format);
    if (target == nullptr || area.width <= 0 || area.height <= 0 ||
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
        pixels += static_cast<size_t>(area.y) * target->pitch + static_cast<size_t>(area.x) * format.bytes;
    scaler_.draw(display, {area.width, area.height}, format, pixels, target->pitch, changed_);
    if (SDL_MUSTLOCK(target))
        SDL_UnlockSurface(target);

    for (const line_span &rows : changed_) {
        SDL_Rect rect{area.x, area.y + rows.first, area.width, rows.count};
        if (target != surface) {
            SDL_Rect from{0, rows.first, area.width, rows.count};
            SDL_BlitSurface(shadow_, &from, surface, &rect);
        }
        rects_.push_back(rect);
    }
    show_all_ = redraw_all_;
    redraw_all_ = false;
}

void surface_presenter::show()
{
    // Only the rows drawn go to the X server, but all of it after a redraw.
    if (show_all_)
        SDL_UpdateWindowSurface(window_);
    else if (!rects_.empty())
        SDL_UpdateWindowSurfaceRects(window_, rects_.data(), static_cast<int>(rects_.size()));
    show_all_ = false;
    rects_.clear();
}

} // namespace

std::unique_ptr<picture_presenter> open_window_surface_presenter(SDL_Window *window)
{
    // The window's own pixels, not a renderer's texture that SDL would
    // otherwise put behind them.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_GetWindowSurface(window) == nullptr)
        return nullptr;
    return std::make_unique<surface_presenter>(window);
}
