#include "frontends/desktop/renderer_presenter.h"

#include "frontends/common/crt_look.h"
#include "frontends/common/display_image.h"
#include "frontends/desktop/picture_layout.h"

namespace {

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

    void prepare(const display_snapshot &display) override;
    void show() override;
    void set_look(picture_look look) override
    {
        look_ = look;
        lit_rows_ = -1;
    }

private:
    // The picture to go up to the GPU, and the lines of it that changed:
    // the scan lines, or in the crt look every shown row, 320 wide.
    const rgb_image &picture(const display_snapshot &display, int shown_rows, line_span &lines);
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
    bool drawn_ = false; // prepare drew a picture for show to present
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

const rgb_image &renderer_presenter::picture(const display_snapshot &display, int shown_rows, line_span &lines)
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
    auto changed = [&](const beam_part &part) { return part.scan_line >= lines.first && part.scan_line < lines.end(); };
    line_span rows;
    for (int y = 0; y < shown_rows; ++y) {
        const beam_row &row = beams_->row(y);
        if (!every_row && !changed(row.upper) && !changed(row.lower))
            continue;
        rows.take_in({y, 1});
        light_row(line(row.upper), beams_->table(row.upper.table), line(row.lower), beams_->table(row.lower.table),
                  lit_.pixels.data() + bytes * static_cast<size_t>(y), bytes);
    }
    lines = rows;
    return lit_;
}

void renderer_presenter::prepare(const display_snapshot &display)
{
    drawn_ = false;
    pixel_size output;
    SDL_GetRendererOutputSize(renderer_, &output.width, &output.height);
    const pixel_rect area = letterbox_4_3(output);
    const SDL_Rect destination{area.x, area.y, area.width, area.height};

    line_span lines;
    const rgb_image &image = picture(display, area.height, lines);
    const pixel_size size{image.width, image.height};
    const bool new_texture = picture_ == nullptr || size.width != picture_size_.width ||
                             size.height != picture_size_.height;
    if (!ensure_picture_texture(size))
        return;
    if (new_texture)
        lines = {0, size.height};
    // Only the lines drawn again go up to the GPU.
    if (!lines.empty()) {
        const SDL_Rect rows{0, lines.first, size.width, lines.count};
        SDL_UpdateTexture(picture_, &rows, image.at(0, lines.first), size.width * 3);
    }

    // Without render targets the picture goes up unsmoothed: still sharp,
    // only uneven by a pixel here and there.
    SDL_Texture *source = picture_;
    if (ensure_enlarged_texture(sharp_prescale_size(size, {area.width, area.height})) &&
        SDL_SetRenderTarget(renderer_, enlarged_) == 0) {
        SDL_RenderCopy(renderer_, picture_, nullptr, nullptr);
        SDL_SetRenderTarget(renderer_, nullptr);
        source = enlarged_;
    }
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    SDL_RenderCopy(renderer_, source, nullptr, &destination);
    drawn_ = true;
}

void renderer_presenter::show()
{
    // With vsync this waits for the display's refresh.
    if (drawn_)
        SDL_RenderPresent(renderer_);
    drawn_ = false;
}

} // namespace

std::unique_ptr<picture_presenter> open_renderer_presenter(SDL_Window *window, const renderer_terms &terms,
                                                           bool &vsync)
{
    // A renderer the user named, or the last one left, is taken as it
    // comes; otherwise only one that says it is accelerated is worth its
    // cost.
    const bool any = terms.named || terms.last_resort;
    const Uint32 flags = (any ? 0 : SDL_RENDERER_ACCELERATED) | (terms.want_vsync ? SDL_RENDERER_PRESENTVSYNC : 0);
    SDL_Renderer *renderer = SDL_CreateRenderer(window, -1, flags);
    if (renderer == nullptr)
        return nullptr;
    SDL_RendererInfo info;
    vsync = terms.want_vsync && SDL_GetRendererInfo(renderer, &info) == 0 &&
            (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
    // Taken for its vsync, a renderer that can't wait for the display is
    // only dearer than the window's own pixels, where there are any.
    if (!any && !vsync) {
        SDL_DestroyRenderer(renderer);
        return nullptr;
    }
    return std::make_unique<renderer_presenter>(renderer);
}
