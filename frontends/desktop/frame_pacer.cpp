#include "frontends/desktop/frame_pacer.h"

#include <algorithm>

void frame_pacer::start(int64_t now_ns)
{
    started_ns_ = origin_ns_ = now_ns;
    held_ = false;
    frame_ = 0;
    presents_seen_ = 0;
}

frame_step frame_pacer::next_frame(int64_t now_ns)
{
    ++frame_;
    const int64_t due = due_ns(frame_);
    if (follows_vsync_) {
        // Presented now, it would show at a later refresh, the next frame's.
        if (now_ns >= due)
            return {false, due};
        // Half a refresh ahead: the present then waits for the refresh the
        // frame is due at, whatever the host's sleep costs.
        return {true, std::max(now_ns, due - grid_.period_ns() / 2)};
    }
    // Shown late, it would still be up for part of its own time; past the
    // next frame's time, it would only hold that one back.
    const int64_t lead = present_lead_ns();
    if (now_ns >= due_ns(frame_ + 1) - lead)
        return {false, due};
    return {true, due - lead};
}

void frame_pacer::change_grid(frame_grid grid)
{
    origin_ns_ = due_ns(frame_) - grid.start_ns(frame_);
    grid_ = grid;
}

void frame_pacer::hold(int64_t now_ns)
{
    if (held_)
        return;
    held_ = true;
    held_since_ns_ = now_ns;
}

void frame_pacer::release(int64_t now_ns)
{
    if (!held_)
        return;
    held_ = false;
    origin_ns_ += now_ns - held_since_ns_;
}

int64_t frame_pacer::present_lead_ns() const
{
    // The lower median of the last few, which a slow present doesn't move;
    // never more than half a frame, so no frame is begun in its
    // predecessor's time.
    const int count = static_cast<int>(std::min<int64_t>(presents_seen_, presents_remembered));
    if (count == 0)
        return 0;
    int64_t recent[presents_remembered];
    std::copy(present_ns_, present_ns_ + count, recent);
    std::nth_element(recent, recent + (count - 1) / 2, recent + count);
    return std::clamp<int64_t>(recent[(count - 1) / 2], 0, grid_.period_ns() / 2);
}

void frame_pacer::presented(int64_t began_ns, int64_t returned_ns)
{
    if (follows_vsync_) {
        follow_vsync(began_ns, returned_ns);
        return;
    }
    // The first present also makes the window's buffers: no guide to the rest.
    if (frame_ > 1) {
        present_ns_[presents_seen_ % presents_remembered] = returned_ns - began_ns;
        ++presents_seen_;
    }
}

void frame_pacer::follow_vsync(int64_t began_ns, int64_t returned_ns)
{
    const int64_t period = grid_.period_ns();
    // A present that came back at once did not wait for a refresh and says
    // nothing of the display's phase.
    if (returned_ns - began_ns < period / 16)
        return;
    // It came back at a refresh, and the display refreshes every period
    // from there: the frame's own refresh is the one nearest its time.
    int64_t offset = (returned_ns - due_ns(frame_)) % period;
    if (offset >= period / 2)
        offset -= period;
    if (offset < -period / 2)
        offset += period;
    // Small steps follow a display that runs a little off its nominal rate
    // and find its phase within half a second, and they bound how much
    // faster a present that only seems to wait could make the run go.
    const int64_t step = period / 50;
    origin_ns_ += std::clamp(offset, -step, step);
}
