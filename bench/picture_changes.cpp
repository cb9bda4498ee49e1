// The least a window must move each frame: runs the program at full speed,
// scales every frame to the window's picture as the window does (sharp,
// 32-bit pixels), and counts the bytes of the picture that differ from the
// frame before. Then copies that many bytes a frame with memcpy, as the
// machine's memory does it at best, and prints both as JSON.
// Usage: picture_changes WIDTH HEIGHT (of the picture, bars left out); run
// where font.dat is.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <vector>

#include "frontends/common/posix_host.h"
#include "frontends/common/program_run.h"
#include "frontends/desktop/monotonic_clock.h"
#include "frontends/desktop/picture_scaler.h"
#include "platform/emulated/machine.h"

namespace {

class counting_host : public posix_host {
public:
    explicit counting_host(pixel_size size)
        : size_(size), picture_(static_cast<size_t>(size.width) * size.height * 4),
          before_(picture_.size())
    {
    }

    void on_retrace_poll(emulated_pc &pc) override
    {
        scaler_.draw(take_display_snapshot(pc), size_, pixel_format{}, picture_.data(), size_.width * 4, rows_);
        size_t changed = 0;
        const size_t row_bytes = static_cast<size_t>(size_.width) * 4;
        for (const line_span &rows : rows_)
            for (int y = rows.first; y < rows.first + rows.count; ++y) {
                const size_t at = static_cast<size_t>(y) * row_bytes;
                for (size_t x = at; x < at + row_bytes; x += 4)
                    if (memcmp(&picture_[x], &before_[x], 4) != 0)
                        changed += 4;
                memcpy(&before_[at], &picture_[at], row_bytes);
            }
        changes_.push_back(changed);
        frame_clock_advance(pc.clock);
    }

    const std::vector<size_t> &changes() const { return changes_; }
    std::vector<uint8_t> &picture() { return picture_; }
    std::vector<uint8_t> &before() { return before_; }

private:
    pixel_size size_;
    picture_scaler scaler_;
    std::vector<uint8_t> picture_, before_;
    std::vector<line_span> rows_;
    std::vector<size_t> changes_;
};

} // namespace

int main(int argc, char **argv)
{
    if (argc != 3) {
        fprintf(stderr, "usage: picture_changes WIDTH HEIGHT\n");
        return 2;
    }
    const pixel_size size{atoi(argv[1]), atoi(argv[2])};
    if (size.width <= 0 || size.height <= 0) {
        fprintf(stderr, "picture_changes: bad size\n");
        return 2;
    }
    counting_host host(size);
    if (power_on_and_run_scroller(host) != 0) {
        fprintf(stderr, "picture_changes: the program failed (is font.dat here?)\n");
        return 1;
    }
    // The first frame draws the whole picture, which a window does once.
    const std::vector<size_t> &changes = host.changes();
    size_t total = 0;
    for (size_t i = 1; i < changes.size(); ++i)
        total += changes[i];
    const size_t frames = changes.size() - 1;
    // The copies, best of a few passes over every frame.
    int64_t best = 0;
    for (int pass = 0; pass < 5; ++pass) {
        const int64_t began = monotonic_now_ns();
        for (size_t i = 1; i < changes.size(); ++i) {
            memcpy(host.before().data(), host.picture().data(), changes[i]);
            __asm__ volatile("" : : "r"(host.before().data()) : "memory");
        }
        const int64_t took = monotonic_now_ns() - began;
        best = pass == 0 ? took : std::min(best, took);
    }
    printf("{\"frames\": %zu, \"changed_bytes_per_frame\": %.1f, \"memcpy_ns_per_frame\": %.1f}\n", frames,
           double(total) / frames, double(best) / frames);
    return 0;
}
