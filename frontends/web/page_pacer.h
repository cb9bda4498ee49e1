// When the page lets the program pass its next retrace. The page's clock is
// the animation frame's timestamp; the browser calls the page once per
// refresh of the display, and the pacer says which frame that refresh draws.
#pragma once

#include <stdint.h>

enum class page_rate {
    vga,     // one frame each VGA refresh of the page's clock: the true speed
    display, // one frame each animation frame: smooth, at the display's speed
};

// The most frames passed in one animation frame: after a tab comes back from
// the background, the frames in between are computed, not drawn, up to this
// many; a longer absence moves the clock on instead.
constexpr int64_t page_catch_up_limit = 1024;

class page_pacer {
public:
    void set_rate(page_rate rate);
    page_rate rate() const { return rate_; }

    // The clock starts again at the next animation frame, which draws the
    // frame waiting then: after a pause, or at the start of a run.
    void restart() { anchored_ = false; }

    // An animation frame at now_ns, with frame `waiting` (counted from 1)
    // ready to be drawn: the latest frame due by then. Below `waiting`,
    // nothing is due yet; it is never more than page_catch_up_limit - 1
    // past it.
    int64_t latest_due(int64_t now_ns, int64_t waiting);

private:
    page_rate rate_ = page_rate::vga;
    bool anchored_ = false;
    int64_t origin_ns_ = 0; // when frame 1 was due
};

// Frames that have begun by elapsed_ns after frame 0 began: the n with
// vga_frame_start_ns(n - 1) <= elapsed_ns < vga_frame_start_ns(n).
int64_t vga_frames_begun_by(int64_t elapsed_ns);
