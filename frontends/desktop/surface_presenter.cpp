/*
 * Puts pictures into an SDL window through the window's own surface, with the scaling done on the
 * CPU. show() fits the picture's area into the surface and has the scaler draw the changed rows,
 * either straight into the surface or into a shadow that send() converts from. The list of changed
 * rows carries over from drawing to sending. A full redraw, asked for by window_changed() or a new
 * size, stays pending until a pass reaches its end.
 */
#include <vector>

#include "frontends/desktop/picture_layout.h"
#include "frontends/desktop/picture_presenter.h"
#include "frontends/desktop/sharp_scaler.h"

namespace {

// 32-bit pixels with 8 bits to a channel on byte boundaries, which the
// scaler writes as they are; anything else goes through a shadow surface.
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

class surface_presenter : public picture_presenter {
public:
    explicit surface_presenter(SDL_Window *window) : window_(window) {}
    ~surface_presenter() override
    {
        if (shadow_ != nullptr)
            SDL_FreeSurface(shadow_);
    }

    void show(const rgb_image &picture) override;
    void window_changed() override { redraw_all_ = true; }

private:
    SDL_Surface *target_for(SDL_Surface *surface, const pixel_rect &shown);
    void send(SDL_Surface *surface, const pixel_rect &shown);

    SDL_Window *window_;
    sharp_scaler scaler_;
    // Owned here, unlike the window's surface, which belongs to SDL; null until a format needs it.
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
    // The shadow holds the picture without its bars, so it follows the shown size, not the
    // window's.
    if (shadow_ == nullptr || shadow_->w != shown.width || shadow_->h != shown.height) {
        if (shadow_ != nullptr)
            SDL_FreeSurface(shadow_);
        shadow_ = SDL_CreateRGBSurfaceWithFormat(0, shown.width, shown.height, 32, SDL_PIXELFORMAT_RGB888);
    }
    return shadow_;
}

void surface_presenter::show(const rgb_image &picture)
{
    SDL_Surface *surface = SDL_GetWindowSurface(window_);
    if (surface == nullptr)
        return;
    if (surface->w != output_.width || surface->h != output_.height)
        redraw_all_ = true;
    output_ = {surface->w, surface->h};
    const pixel_rect shown = letterbox_4_3(output_);
    SDL_Surface *target = target_for(surface, shown);
    if (target == nullptr || shown.width <= 0 || shown.height <= 0)
        return;
    // The scaler never writes the bars, so they are blackened here; the fill also wipes the
    // picture, hence every row must be drawn again.
    if (redraw_all_) {
        SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
        scaler_.invalidate();
    }

    if (SDL_MUSTLOCK(target) && SDL_LockSurface(target) != 0)
        return;
    uint8_t *pixels = static_cast<uint8_t *>(target->pixels);
    // The scaler's first pixel is the picture's corner: with shown.x at 240, each row starts 960
    // bytes in. A shadow needs no offset.
    if (target == surface)
        pixels += static_cast<size_t>(shown.y) * target->pitch + static_cast<size_t>(shown.x) * 4;
    scaler_.draw(picture, {shown.width, shown.height}, packing_of(*target->format), pixels, target->pitch, changed_);
    // Unlocked before send(), since SDL can't blit from a locked surface.
    if (SDL_MUSTLOCK(target))
        SDL_UnlockSurface(target);
    send(surface, shown);
    // Cleared last, because send() still reads it.
    redraw_all_ = false;
}

void surface_presenter::send(SDL_Surface *surface, const pixel_rect &shown)
{
    rects_.clear();
    for (const row_span &rows : changed_) {
        SDL_Rect rect{shown.x, shown.y + rows.first, shown.width, rows.count};
        if (shadow_ != nullptr && surface != shadow_ && !packs_directly(*surface->format)) {
            SDL_Rect from{0, rows.first, shown.width, rows.count};
            // SDL writes the clipped rectangle back into rect, and that is what gets listed.
            SDL_BlitSurface(shadow_, &from, surface, &rect);
        }
        rects_.push_back(rect);
    }
    // The blackened bars are in no row's rectangle, so a full redraw sends the whole surface.
    if (redraw_all_)
        SDL_UpdateWindowSurface(window_);
    else if (!rects_.empty())
        SDL_UpdateWindowSurfaceRects(window_, rects_.data(), static_cast<int>(rects_.size()));
}

} // namespace

std::unique_ptr<picture_presenter> make_surface_presenter(SDL_Window *window)
{
    return std::make_unique<surface_presenter>(window);
}
