/*
 * Scales an RGB picture to packed 32-bit pixels in two separable steps: across, once for each run
 * of equal lines, then down, blending two scaled lines where a shown row falls between them. draw
 * calls prepare first, which compares the picture with the copy kept from the last call and resets
 * the cache that scaled_line then fills on demand. Rows that are skipped are not written, so the
 * target must still hold what the last draw left in it.
 */
#include "frontends/desktop/sharp_scaler.h"

#include <string.h>

#include <algorithm>

namespace {

uint32_t blend(uint32_t a, uint32_t b, uint32_t weight)
{
    // Two channels at a time, 8 bits each with 8 spare above: no carries.
    const uint32_t keep = 256 - weight;
    // Each channel peaks at 255 * 256 + 128 = 65408, which fits its 16 bits. The 0x80 rounds to
    // nearest: 0 and 255 at weight 128 give 32768 >> 8 = 128.
    const uint32_t low = ((a & 0x00FF00FF) * keep + (b & 0x00FF00FF) * weight + 0x00800080) >> 8 & 0x00FF00FF;
    // These channels were shifted down before the multiplication, so the top byte of each product
    // already lies in its final place and needs no shift back.
    const uint32_t high = (((a >> 8) & 0x00FF00FF) * keep + ((b >> 8) & 0x00FF00FF) * weight + 0x00800080) & 0xFF00FF00;
    return low | high;
}

} // namespace

std::vector<axis_tap> sharp_axis_taps(int source, int shown)
{
    std::vector<axis_tap> taps(static_cast<size_t>(std::max(shown, 0)));
    if (source <= 0 || shown <= 0)
        return taps;
    // The division needs the early return above for a source of zero.
    const int factor = sharp_prescale_size({source, 1}, {shown, 1}).width / source;
    const int64_t enlarged = static_cast<int64_t>(source) * factor;
    for (int i = 0; i < shown; ++i) {
        // The centre of shown pixel i in the enlarged picture, in 1/256ths
        // of its pixels, less half a pixel: where bilinear sampling reads.
        const int64_t centre = ((2 * i + 1) * enlarged * 256 / shown - 256) / 2;
        // With enlarged smaller than shown the first centres are negative and the last ones pass
        // the final pixel; both ends then repeat the edge pixel.
        const int64_t clamped = std::clamp<int64_t>(centre, 0, (enlarged - 1) * 256);
        const int64_t left = clamped / 256;
        const int64_t right = std::min<int64_t>(left + 1, enlarged - 1);
        axis_tap &tap = taps[static_cast<size_t>(i)];
        tap.first = static_cast<int>(left / factor);
        tap.second = static_cast<int>(right / factor);
        // Neighbours within one source pixel need no blend. Source 320 at factor 3 shown 800 wide:
        // pixel 1 has centre 332, between enlarged pixels 1 and 2, both source 0, so weight 0;
        // pixel 2 has centre 640, between 2 and 3, so sources 0 and 1 at weight 128.
        tap.weight = tap.first == tap.second ? 0 : static_cast<uint32_t>(clamped % 256);
    }
    return taps;
}

void sharp_scaler::prepare(const rgb_image &picture, pixel_size shown, const pixel_packing &packing)
{
    const bool same_layout = picture_.width == picture.width && picture_.height == picture.height &&
                             shown_.width == shown.width && shown_.height == shown.height &&
                             packing_.red_shift == packing.red_shift && packing_.green_shift == packing.green_shift &&
                             packing_.blue_shift == packing.blue_shift && packing_.opaque == packing.opaque;
    const size_t line_bytes = static_cast<size_t>(picture.width) * 3;
    line_changed_.assign(static_cast<size_t>(picture.height), !same_layout);
    line_run_.resize(static_cast<size_t>(picture.height));
    for (int line = 0; line < picture.height; ++line) {
        const uint8_t *bytes = picture.pixels.data() + line * line_bytes;
        if (same_layout)
            line_changed_[line] = memcmp(bytes, picture_.pixels.data() + line * line_bytes, line_bytes) != 0;
        // The first line of the run of equal neighbours this line belongs to: lines A A B give 0 0
        // 2.
        line_run_[line] = line > 0 && memcmp(bytes, bytes - line_bytes, line_bytes) == 0 ? line_run_[line - 1] : line;
    }
    if (!same_layout) {
        column_taps_ = sharp_axis_taps(picture.width, shown.width);
        // Room for every line, so pointers to scaled lines stay valid.
        scaled_lines_.reserve(static_cast<size_t>(picture.height) * shown.width);
        row_taps_ = sharp_axis_taps(picture.height, shown.height);
        blended_.resize(static_cast<size_t>(shown.width));
        shown_ = shown;
        packing_ = packing;
    }
    scaled_line_index_.assign(static_cast<size_t>(picture.height), -1);
    scaled_lines_.clear();
    // Kept last, since the comparison above needs the previous picture.
    picture_ = picture;
}

const uint32_t *sharp_scaler::scaled_line(int line)
{
    const int run = line_run_[line];
    int &index = scaled_line_index_[run];
    // Lines of one run share a slot, keyed by the run's first line, so equal lines are scaled once
    // per draw.
    if (index < 0) {
        index = static_cast<int>(scaled_lines_.size() / shown_.width);
        scaled_lines_.resize(scaled_lines_.size() + shown_.width);
        // Fixed in size: draw turns away wider pictures before this is reached.
        uint32_t colours[text_image_width];
        const uint8_t *rgb = picture_.pixels.data() + static_cast<size_t>(run) * picture_.width * 3;
        for (int x = 0; x < picture_.width; ++x, rgb += 3)
            colours[x] = packing_.opaque | uint32_t{rgb[0]} << packing_.red_shift |
                         uint32_t{rgb[1]} << packing_.green_shift | uint32_t{rgb[2]} << packing_.blue_shift;
        uint32_t *out = scaled_lines_.data() + static_cast<size_t>(index) * shown_.width;
        for (int x = 0; x < shown_.width; ++x) {
            const axis_tap &tap = column_taps_[x];
            out[x] = tap.weight == 0 ? colours[tap.first] : blend(colours[tap.first], colours[tap.second], tap.weight);
        }
    }
    return scaled_lines_.data() + static_cast<size_t>(index) * shown_.width;
}

void sharp_scaler::draw(const rgb_image &picture, pixel_size shown, const pixel_packing &packing, uint8_t *pixels,
                        int pitch, std::vector<row_span> &changed)
{
    changed.clear();
    // Nothing is written for such sizes, changed stays empty and the kept picture is left as it
    // was.
    if (picture.width <= 0 || picture.width > text_image_width || picture.height <= 0 || shown.width <= 0 ||
        shown.height <= 0)
        return;
    prepare(picture, shown, packing);
    const size_t row_bytes = static_cast<size_t>(shown.width) * 4;
    for (int y = 0; y < shown.height; ++y) {
        const axis_tap &tap = row_taps_[y];
        const bool blends = tap.weight != 0 && line_run_[tap.first] != line_run_[tap.second];
        if (!line_changed_[tap.first] && !(blends && line_changed_[tap.second]))
            continue;
        const uint32_t *row = scaled_line(tap.first);
        if (blends) {
            const uint32_t *below = scaled_line(tap.second);
            for (int x = 0; x < shown.width; ++x)
                blended_[x] = blend(row[x], below[x], tap.weight);
            row = blended_.data();
        }
        memcpy(pixels + static_cast<size_t>(y) * pitch, row, row_bytes);
        // Rows come in ascending order, so a row either extends the last span or opens a new one:
        // 4, 5, 6 and 9 become {4, 3} and {9, 1}.
        if (!changed.empty() && changed.back().first + changed.back().count == y)
            ++changed.back().count;
        else
            changed.push_back({y, 1});
    }
}
