/*
 * Tracks which modifier keys are down and derives the two BIOS flag bytes from that on request.
 * Key events change one bit of held for a modifier and replace the lock states; both flag
 * functions then walk the same table to turn held bits into flag bits.
 */
#include "frontends/web/page_keyboard.h"

#include <string.h>

#include "platform/pc.h"

namespace {

struct modifier_key {
    const char *code;
    uint8_t flag;   // its bit of 0417h
    uint8_t flag_2; // its bit of 0418h, if any
};

// A row's position is its bit in held, so the event and flag functions must share this order.
constexpr modifier_key modifier_keys[] = {
    {"ShiftLeft", pc::keyboard_flag::left_shift, 0},
    {"ShiftRight", pc::keyboard_flag::right_shift, 0},
    {"ControlLeft", pc::keyboard_flag::ctrl, pc::keyboard_flag_2::left_ctrl},
    {"ControlRight", pc::keyboard_flag::ctrl, 0},
    {"AltLeft", pc::keyboard_flag::alt, pc::keyboard_flag_2::left_alt},
    {"AltRight", pc::keyboard_flag::alt, 0},
};
static_assert(sizeof modifier_keys / sizeof modifier_keys[0] <= 8, "one bit of page_keyboard::held each");

} // namespace

void page_keyboard_event(page_keyboard &keyboard, const char *code, bool down, page_lock_states locks)
{
    keyboard.locks = locks;
    for (size_t i = 0; i < sizeof modifier_keys / sizeof modifier_keys[0]; ++i) {
        if (strcmp(code, modifier_keys[i].code) != 0)
            continue;
        const uint8_t bit = static_cast<uint8_t>(1u << i);
        // Left and right keys have separate bits: with both Ctrl keys down held is 0x0C, and
        // releasing the right one leaves 0x04, so the shared ctrl flag stays set.
        keyboard.held = static_cast<uint8_t>(down ? keyboard.held | bit : keyboard.held & ~bit);
    }
}

void page_keyboard_release_all(page_keyboard &keyboard)
{
    keyboard.held = 0;
}

uint8_t page_keyboard_flags(const page_keyboard &keyboard)
{
    uint8_t flags = 0;
    for (size_t i = 0; i < sizeof modifier_keys / sizeof modifier_keys[0]; ++i)
        if (keyboard.held & (1u << i))
            flags |= modifier_keys[i].flag;
    if (keyboard.locks.caps_lock)
        flags |= pc::keyboard_flag::caps_lock;
    if (keyboard.locks.num_lock)
        flags |= pc::keyboard_flag::num_lock;
    if (keyboard.locks.scroll_lock)
        flags |= pc::keyboard_flag::scroll_lock;
    return flags;
}

// Only left Ctrl and left Alt contribute here; the other rows carry 0, and the lock states play no
// part.
uint8_t page_keyboard_flags_2(const page_keyboard &keyboard)
{
    uint8_t flags = 0;
    for (size_t i = 0; i < sizeof modifier_keys / sizeof modifier_keys[0]; ++i)
        if (keyboard.held & (1u << i))
            flags |= modifier_keys[i].flag_2;
    return flags;
}
