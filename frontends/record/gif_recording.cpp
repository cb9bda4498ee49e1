#include "frontends/record/gif_recording.h"

#include <algorithm>

#include "frontends/common/vga_timing.h"

namespace {

constexpr uint64_t retraces_between_kept_frames = 2;

void render_indexes(const display_snapshot &display, std::vector<uint8_t> &indexes)
{
    if (display.video_mode == 0x13)
        render_display_indexes(display, indexes);
    else
        indexes.assign(static_cast<size_t>(gif_width) * gif_height, 0); // text is not drawn: black
}

} // namespace

bool gif_recording::open(const std::string &path, std::string &error)
{
    path_ = path;
    return file_.open(path, error);
}

bool gif_recording::write_pending(uint64_t shown_until, std::string &error)
{
    const int64_t start = vga_frame_start_centiseconds(static_cast<int64_t>(pending_from_ - origin_));
    const int64_t end = vga_frame_start_centiseconds(static_cast<int64_t>(shown_until - origin_));
    const int delay = static_cast<int>(std::clamp<int64_t>(end - start, gif_shortest_delay, 65535));
    if (!file_.add_frame(pending_indexes_.data(), pending_palette_, delay, error))
        return false;
    ++frames_written_;
    return true;
}

bool gif_recording::add(uint64_t retrace, const display_snapshot &display, std::string &error)
{
    if (pending_ && retrace < pending_from_ + retraces_between_kept_frames) {
        pending_until_ = retrace + 1;
        return true;
    }
    render_indexes(display, indexes_);
    const gif_palette palette = gif_palette_from_dac(display.dac);
    if (pending_ && indexes_ == pending_indexes_ && palette == pending_palette_) {
        pending_until_ = retrace + 1;
        return true;
    }
    if (pending_ && !write_pending(retrace, error))
        return false;
    if (!pending_)
        origin_ = retrace;
    pending_ = true;
    pending_from_ = retrace;
    pending_until_ = retrace + 1;
    pending_indexes_.swap(indexes_);
    pending_palette_ = palette;
    return true;
}

bool gif_recording::finish(std::string &error)
{
    if (!pending_) {
        error = "no frame for " + path_;
        file_.abandon();
        return false;
    }
    if (!write_pending(pending_until_, error))
        return false;
    pending_ = false;
    return file_.finish(error);
}
