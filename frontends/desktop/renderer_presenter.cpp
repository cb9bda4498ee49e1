#include "frontends/desktop/picture_layout.h"
#include "frontends/desktop/picture_presenter.h"

namespace {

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

    void show(const rgb_image &picture) override;

private:
    bool ensure_picture_texture(pixel_size size);
    bool ensure_enlarged_texture(pixel_size size);

    SDL_Renderer *renderer_;
    SDL_Texture *picture_ = nullptr;  // as the VGA gives it
    SDL_Texture *enlarged_ = nullptr; // whole multiples of it, smoothed to the window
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

void renderer_presenter::show(const rgb_image &picture)
{
    const pixel_size size{picture.width, picture.height};
    if (!ensure_picture_texture(size))
        return;
    SDL_UpdateTexture(picture_, nullptr, picture.pixels.data(), picture.width * 3);

    pixel_size output;
    SDL_GetRendererOutputSize(renderer_, &output.width, &output.height);
    const pixel_rect shown = letterbox_4_3(output);
    const SDL_Rect destination{shown.x, shown.y, shown.width, shown.height};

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

} // namespace

std::unique_ptr<picture_presenter> make_renderer_presenter(SDL_Renderer *renderer)
{
    return std::make_unique<renderer_presenter>(renderer);
}
