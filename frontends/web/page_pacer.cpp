/*
 * Maps the page's clock to VGA frame numbers, measured from an origin that is set again after a
 * restart, a rate change or too long a gap.
 */
#include "frontends/web/page_pacer.h"

#include "frontends/common/vga_timing.h"

int64_t vga_frames_begun_by(int64_t elapsed_ns)
{
    if (elapsed_ns < 0)
        return 0;
    // Whole cycles and the remainder are scaled apart, which keeps the products small for long
    // times.
    int64_t n = elapsed_ns / vga_cycle_ns * vga_frames_per_cycle +
                elapsed_ns % vga_cycle_ns * vga_frames_per_cycle / vga_cycle_ns;
    // The estimate is off by at most one either way where the start times
    // round down.
    while (n > 0 && vga_frame_start_ns(n) > elapsed_ns)
        --n;
    while (vga_frame_start_ns(n + 1) <= elapsed_ns)
        ++n;
    return n + 1;
}

void page_pacer::set_rate(page_rate rate)
{
    if (rate != rate_)
        anchored_ = false;
    rate_ = rate;
}

int64_t page_pacer::latest_due(int64_t now_ns, int64_t waiting)
{
    if (rate_ == page_rate::display)
        return waiting;
    if (!anchored_) {
        anchored_ = true;
        // Places the origin so that the waiting frame starts exactly now.
        origin_ns_ = now_ns - vga_frame_start_ns(waiting - 1);
        return waiting;
    }
    const int64_t due = vga_frames_begun_by(now_ns - origin_ns_);
    // With frame 10 waiting the limit is 1033, so at most 1024 frames pass, counting the waiting
    // one.
    const int64_t limit = waiting - 1 + page_catch_up_limit;
    if (due > limit) {
        origin_ns_ = now_ns - vga_frame_start_ns(limit - 1);
        return limit;
    }
    return due;
}
