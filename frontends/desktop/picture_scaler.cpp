#include "frontends/desktop/picture_scaler.h"

#include <string.h>

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

uint32_t blend(uint32_t a, uint32_t b, uint32_t weight)
{
    // Two channels at a time, 8 bits each with 8 spare above: no carries.
    const uint32_t keep = 256 - weight;
    const uint32_t low = ((a & 0x00FF00FF) * keep + (b & 0x00FF00FF) * weight + 0x00800080) >> 8 & 0x00FF00FF;
    const uint32_t high = (((a >> 8) & 0x00FF00FF) * keep + ((b >> 8) & 0x00FF00FF) * weight + 0x00800080) & 0xFF00FF00;
    return low | high;
}

// The target is memory the display server reads next, not this process:
// stores that bypass the cache save reading every line of it in first, and
// that was the most of a frame's work.
void store_row(void *target, const void *source, size_t bytes)
{
    uint8_t *out = static_cast<uint8_t *>(target);
    const uint8_t *row = static_cast<const uint8_t *>(source);
#if defined(__SSE2__)
    const size_t head = std::min(bytes, static_cast<size_t>(-reinterpret_cast<uintptr_t>(out) & 15));
    memcpy(out, row, head);
    size_t x = head;
    // A cache line at a time, so that each goes out whole.
    for (; x + 64 <= bytes; x += 64) {
        const __m128i *from = reinterpret_cast<const __m128i *>(row + x);
        __m128i *to = reinterpret_cast<__m128i *>(out + x);
        const __m128i a = _mm_loadu_si128(from), b = _mm_loadu_si128(from + 1);
        const __m128i c = _mm_loadu_si128(from + 2), d = _mm_loadu_si128(from + 3);
        _mm_stream_si128(to, a);
        _mm_stream_si128(to + 1, b);
        _mm_stream_si128(to + 2, c);
        _mm_stream_si128(to + 3, d);
    }
    for (; x + 16 <= bytes; x += 16)
        _mm_stream_si128(reinterpret_cast<__m128i *>(out + x), _mm_loadu_si128(reinterpret_cast<const __m128i *>(row + x)));
    memcpy(out + x, row + x, bytes - x);
#else
    memcpy(out, row, bytes);
#endif
}

// Stores so far are seen by whoever reads the target next.
void finish_stores()
{
#if defined(__SSE2__)
    _mm_sfence();
#endif
}

} // namespace

std::vector<axis_tap> sharp_axis_taps(int source, int size)
{
    std::vector<axis_tap> taps(static_cast<size_t>(std::max(size, 0)));
    if (source <= 0 || size <= 0)
        return taps;
    const int factor = sharp_prescale_size({source, 1}, {size, 1}).width / source;
    const int64_t enlarged = static_cast<int64_t>(source) * factor;
    for (int i = 0; i < size; ++i) {
        // The centre of shown pixel i in the enlarged picture, in 1/256ths
        // of its pixels, less half a pixel: where bilinear sampling reads.
        const int64_t centre = ((2 * i + 1) * enlarged * 256 / size - 256) / 2;
        const int64_t clamped = std::clamp<int64_t>(centre, 0, (enlarged - 1) * 256);
        const int64_t left = clamped / 256;
        const int64_t right = std::min<int64_t>(left + 1, enlarged - 1);
        axis_tap &tap = taps[static_cast<size_t>(i)];
        tap.first = static_cast<int>(left / factor);
        tap.second = static_cast<int>(right / factor);
        tap.weight = tap.first == tap.second ? 0 : static_cast<uint32_t>(clamped % 256);
    }
    return taps;
}

void picture_scaler::use_colour_map(const uint32_t (&cells)[dac_entries], uint32_t black)
{
    if (!mapped_ || black != black_cell_)
        drawn_ = false;
    mapped_ = true;
    black_cell_ = black;
    std::copy(cells, cells + dac_entries, cells_);
    std::copy(cells, cells + dac_entries, colours_);
}

void picture_scaler::scale_row(const display_snapshot &display, int top, int bottom, uint32_t weight, uint32_t *out)
{
    // Blending the two rows before scaling across blends 320 pixels, not
    // every shown one.
    uint32_t upper[pc::screen_width], lower[pc::screen_width];
    source_colours(display, top, upper);
    if (bottom != top) {
        source_colours(display, bottom, lower);
        for (int x = 0; x < pc::screen_width; ++x)
            upper[x] = blend(upper[x], lower[x], weight);
    }
    scale_across(upper, out);
}

void picture_scaler::light_row(const display_snapshot &display, const row_run &run, uint32_t *out)
{
    // Each scan line's part through its table's colours, 320 pixels, then
    // scaled across as the sharp picture is: nothing blurs sideways.
    const beam_row &beams = beams_->row(run.first);
    const uint32_t *upper = lit_colours_.data() + static_cast<size_t>(beams.upper.table) * dac_entries;
    const uint32_t *lower = lit_colours_.data() + static_cast<size_t>(beams.lower.table) * dac_entries;
    const uint8_t *top = run.top >= 0 ? display.frame_buffer + run.top * pc::screen_width : nullptr;
    const uint8_t *bottom = run.bottom >= 0 ? display.frame_buffer + run.bottom * pc::screen_width : nullptr;
    const uint32_t opaque = scaled_.opaque;
    // The sums carry into no other channel: a row is never brighter than
    // its brighter line.
    uint32_t lit[pc::screen_width];
    if (top != nullptr && bottom != nullptr)
        for (int x = 0; x < pc::screen_width; ++x)
            lit[x] = opaque | (upper[top[x]] + lower[bottom[x]]);
    else if (top != nullptr || bottom != nullptr)
        for (int x = 0; x < pc::screen_width; ++x)
            lit[x] = opaque | (top != nullptr ? upper[top[x]] : lower[bottom[x]]);
    else
        std::fill_n(lit, pc::screen_width, opaque);
    scale_across(lit, out);
}

void picture_scaler::scale_across(const uint32_t *upper, uint32_t *out) const
{
    // Locals, since out could alias the members as far as the compiler knows.
    const int copies = whole_multiple_, width = size_.width;
    if (copies == 3) { // 960 wide, as the window opens
#if defined(__SSE2__)
        // Four pixels become twelve in three stores.
        static_assert(pc::screen_width % 4 == 0);
        for (int x = 0; x < pc::screen_width; x += 4, out += 12) {
            const __m128i four = _mm_loadu_si128(reinterpret_cast<const __m128i *>(upper + x));
            __m128i *to = reinterpret_cast<__m128i *>(out);
            _mm_storeu_si128(to, _mm_shuffle_epi32(four, _MM_SHUFFLE(1, 0, 0, 0)));
            _mm_storeu_si128(to + 1, _mm_shuffle_epi32(four, _MM_SHUFFLE(2, 2, 1, 1)));
            _mm_storeu_si128(to + 2, _mm_shuffle_epi32(four, _MM_SHUFFLE(3, 3, 3, 2)));
        }
#else
        for (int x = 0; x < pc::screen_width; ++x, out += 3)
            out[0] = out[1] = out[2] = upper[x];
#endif
        return;
    }
    if (copies > 0) {
        for (int x = 0; x < pc::screen_width; ++x)
            for (int copy = 0; copy < copies; ++copy)
                *out++ = upper[x];
        return;
    }
    const axis_tap *taps = column_taps_.data();
    for (int x = 0; x < width; ++x) {
        const axis_tap &tap = taps[x];
        out[x] = tap.weight == 0 ? upper[tap.first] : blend(upper[tap.first], upper[tap.second], tap.weight);
    }
}

void picture_scaler::source_colours(const display_snapshot &display, int row, uint32_t *colours) const
{
    if (row < 0) {
        std::fill_n(colours, pc::screen_width, mapped_ ? black_cell_ : scaled_.opaque);
        return;
    }
    const uint8_t *pixels = display.frame_buffer + row * pc::screen_width;
    for (int x = 0; x < pc::screen_width; ++x)
        colours[x] = colours_[pixels[x]];
}

const std::vector<row_run> &picture_scaler::changed_runs(const display_snapshot &display, pixel_size size,
                                                       const pixel_format &format)
{
    runs_.clear();
    if (size.width <= 0 || size.height <= 0)
        return runs_;
    const bool same_layout =
        drawn_ && size.width == size_.width && size.height == size_.height && format == format_;
    if (!same_layout) {
        size_ = size;
        format_ = format;
        scaled_ = format.byte_channels() ? format : pixel_format{};
        for (uint32_t value = 0; value < 256; ++value) {
            channel_tables_[0][value] = channel_at_width(value, format.red_bits) << format.red_shift;
            channel_tables_[1][value] = channel_at_width(value, format.green_bits) << format.green_shift;
            channel_tables_[2][value] = channel_at_width(value, format.blue_bits) << format.blue_shift;
        }
        column_taps_ = sharp_axis_taps(pc::screen_width, size.width);
        whole_multiple_ = size.width % pc::screen_width == 0 ? size.width / pc::screen_width : 0;
        row_taps_ = sharp_axis_taps(vga_scan_lines, size.height);
        if (mapped_)
            for (std::vector<axis_tap> *taps : {&column_taps_, &row_taps_})
                for (axis_tap &tap : *taps)
                    tap = {tap.weight < 128 ? tap.first : tap.second, tap.weight < 128 ? tap.first : tap.second, 0};
        beams_.reset();
        if (!mapped_ && drawn_look(look_, size.height) == picture_look::crt)
            beams_ = std::make_unique<crt_beams>(size.height);
    }
    const bool every_row = !same_layout || display.changes.whole_picture();
    if (every_row && mapped_) {
        std::copy(cells_, cells_ + dac_entries, colours_);
    } else if (every_row) {
        dac_pixel_table(display.dac, scaled_, colours_);
        if (beams_ != nullptr) {
            // Every byte through the table: the scaled channels are on byte
            // boundaries, and the alpha bits, clear, stay clear.
            lit_colours_.resize(static_cast<size_t>(beams_->table_count()) * dac_entries);
            for (int t = 0; t < beams_->table_count(); ++t) {
                const uint8_t *table = beams_->table(t);
                for (int i = 0; i < dac_entries; ++i) {
                    const uint32_t colour = colours_[i] & ~scaled_.opaque;
                    lit_colours_[static_cast<size_t>(t) * dac_entries + i] =
                        uint32_t{table[colour & 0xFF]} | uint32_t{table[colour >> 8 & 0xFF]} << 8 |
                        uint32_t{table[colour >> 16 & 0xFF]} << 16 | uint32_t{table[colour >> 24]} << 24;
                }
            }
        }
    }
    drawn_ = true;
    if (beams_ != nullptr) {
        crt_runs(display, every_row);
        return runs_;
    }

    for (int y = 0; y < size.height; ++y) {
        const axis_tap &tap = row_taps_[y];
        const int top = displayed_row(display, tap.first);
        const int bottom = tap.weight == 0 ? top : displayed_row(display, tap.second);
        const bool touched =
            scan_line_changed(display, tap.first) || (tap.weight != 0 && scan_line_changed(display, tap.second));
        if (!every_row && !touched)
            continue;
        // A row blended with itself is that row: one run.
        const uint32_t weight = bottom == top ? 0 : tap.weight;
        if (!runs_.empty()) {
            row_run &last = runs_.back();
            if (last.first + last.count == y && last.top == top && last.bottom == bottom && last.weight == weight) {
                ++last.count;
                continue;
            }
        }
        runs_.push_back({y, 1, top, bottom, weight});
    }
    return runs_;
}

void picture_scaler::crt_runs(const display_snapshot &display, bool every_row)
{
    // A frame-buffer row's shown rows differ only in how far they are from
    // their scan lines' centres, which a few distances cover: each is drawn
    // once, and the rest are the same as it. Rows lit by one line, or by two
    // of one frame-buffer row, are alike whichever line is the upper.
    constexpr int runs_looked_back = 64; // more than a frame-buffer row's
    run_keys_.clear();
    auto row_of = [&](const beam_part &part) { return part.scan_line >= 0 ? displayed_row(display, part.scan_line) : -1; };
    auto changed = [&](const beam_part &part) { return part.scan_line >= 0 && scan_line_changed(display, part.scan_line); };
    for (int y = 0; y < size_.height; ++y) {
        const beam_row &beams = beams_->row(y);
        const int top = row_of(beams.upper), bottom = row_of(beams.lower);
        if (!every_row && !changed(beams.upper) && !changed(beams.lower))
            continue;
        crt_row_key key{top, top >= 0 ? beams.upper.table : 0, bottom, bottom >= 0 ? beams.lower.table : 0};
        if (key.top < 0 || (key.top == key.bottom && key.upper_table > key.lower_table)) {
            std::swap(key.top, key.bottom);
            std::swap(key.upper_table, key.lower_table);
        }
        const int count = static_cast<int>(runs_.size());
        if (count > 0 && runs_.back().first + runs_.back().count == y && run_keys_.back() == key) {
            ++runs_.back().count;
            continue;
        }
        int same_as = -1;
        for (int i = count - 1; i >= std::max(0, count - runs_looked_back) && same_as < 0; --i)
            if (run_keys_[static_cast<size_t>(i)] == key)
                same_as = runs_[static_cast<size_t>(i)].same_as < 0 ? i : runs_[static_cast<size_t>(i)].same_as;
        runs_.push_back({y, 1, top, bottom, 0, same_as});
        run_keys_.push_back(key);
    }
}

const void *picture_scaler::target_row()
{
    if (scaled_ == format_)
        return row_.data();
    // Only each run's one row is repacked, not every row it covers, a
    // channel at a time through its table.
    packed_.resize(static_cast<size_t>(size_.width) * format_.bytes);
    for (int x = 0; x < size_.width; ++x) {
        const uint32_t rgb = row_[static_cast<size_t>(x)];
        const uint32_t pixel = mapped_ ? rgb
                                       : format_.opaque | channel_tables_[0][rgb >> 16 & 0xFF] |
                                             channel_tables_[1][rgb >> 8 & 0xFF] | channel_tables_[2][rgb & 0xFF];
        if (format_.bytes == 1) {
            packed_[static_cast<size_t>(x)] = static_cast<uint8_t>(pixel);
        } else if (format_.bytes == 2) {
            const uint16_t narrow = static_cast<uint16_t>(pixel);
            memcpy(&packed_[static_cast<size_t>(x) * 2], &narrow, 2);
        } else {
            memcpy(&packed_[static_cast<size_t>(x) * 4], &pixel, 4);
        }
    }
    return packed_.data();
}

const void *picture_scaler::scaled_run(const display_snapshot &display, const row_run &run)
{
    row_.resize(static_cast<size_t>(size_.width));
    if (beams_ != nullptr)
        light_row(display, run, row_.data());
    else
        scale_row(display, run.top, run.bottom, run.weight, row_.data());
    return target_row();
}

void picture_scaler::draw_run(const display_snapshot &display, const row_run &run, void *out)
{
    store_row(out, scaled_run(display, run), static_cast<size_t>(size_.width) * format_.bytes);
}

void picture_scaler::store(void *out, const void *row, size_t bytes)
{
    store_row(out, row, bytes);
}

void picture_scaler::finish_runs()
{
    finish_stores();
}

void picture_scaler::draw(const display_snapshot &display, pixel_size size, const pixel_format &format,
                        uint8_t *pixels, int pitch, std::vector<line_span> &changed)
{
    changed.clear();
    const size_t row_bytes = static_cast<size_t>(size.width) * format.bytes;
    const std::vector<row_run> &runs = changed_runs(display, size, format);
    rows_kept_.resize(runs.size() * row_bytes);
    for (size_t i = 0; i < runs.size(); ++i) {
        const row_run &run = runs[i];
        auto row = [&](int y) { return pixels + static_cast<size_t>(y) * pitch; };
        // Down the run as it went in at its top, or as the run it is the
        // same as did.
        uint8_t *kept = rows_kept_.data() + i * row_bytes;
        int y = run.first;
        if (run.same_as < 0) {
            draw_run(display, run, row(y++));
            const void *stored = scaled_ == format_ ? static_cast<const void *>(row_.data()) : packed_.data();
            memcpy(kept, stored, row_bytes);
        } else {
            kept = rows_kept_.data() + static_cast<size_t>(run.same_as) * row_bytes;
        }
        for (; y < run.first + run.count; ++y)
            store_row(row(y), kept, row_bytes);
        if (!changed.empty() && changed.back().first + changed.back().count == run.first)
            changed.back().count += run.count;
        else
            changed.push_back({run.first, run.count});
    }
    finish_stores();
}
