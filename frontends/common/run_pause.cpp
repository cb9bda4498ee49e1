/*
 * Gates the frame clock by pause state, pending steps and keys.
 */
#include "frontends/common/run_pause.h"

#include "platform/pc.h"

bool run_pause::lets_frame_pass(uint8_t keyboard_flags)
{
    constexpr uint8_t ctrl_and_alt = pc::keyboard_flag::ctrl | pc::keyboard_flag::alt;
    // Passing this way leaves pending steps unspent.
    if (!paused_ || (keyboard_flags & ctrl_and_alt) == ctrl_and_alt)
        return true;
    if (steps_ == 0)
        return false;
    --steps_;
    return true;
}
