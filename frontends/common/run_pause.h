// Pause and step, as the viewers offer them. While paused the software PC's
// frame clock stands still: the program waits in its retrace loop, the
// picture holds, and a step lets exactly one more frame pass. The keyboard
// flags go on following the keys, so that Ctrl and Alt held together still
// reach the program and end its run.
#pragma once

#include <stdint.h>

class run_pause {
public:
    // The Pause key: stops the time, or lets it go on from where it stood.
    void toggle() { paused_ = !paused_; steps_ = 0; }
    // One frame more, while paused; nothing while running.
    void step()
    {
        if (paused_)
            ++steps_;
    }
    bool paused() const { return paused_; }

    // At a retrace poll, with the BIOS keyboard flags (0417h) as they
    // stand: whether the frame clock may advance. A step pending is taken.
    // With Ctrl and Alt held it always may: the program ends its run on
    // them after the retrace.
    bool lets_frame_pass(uint8_t keyboard_flags);

private:
    bool paused_ = false;
    int steps_ = 0;
};
