#include "frontends/desktop/keyboard.h"

#include "platform/pc.h"

namespace {

struct modifier_bit {
    int modifiers; // any of these held sets the bit
    uint8_t bit;
};

constexpr modifier_bit flag_bits[] = {
    {KMOD_RSHIFT, pc::keyboard_flag::right_shift}, {KMOD_LSHIFT, pc::keyboard_flag::left_shift},
    {KMOD_CTRL, pc::keyboard_flag::ctrl},          {KMOD_ALT, pc::keyboard_flag::alt},
    {KMOD_SCROLL, pc::keyboard_flag::scroll_lock}, {KMOD_NUM, pc::keyboard_flag::num_lock},
    {KMOD_CAPS, pc::keyboard_flag::caps_lock},
};

constexpr modifier_bit flag_2_bits[] = {
    {KMOD_LCTRL, pc::keyboard_flag_2::left_ctrl},
    {KMOD_LALT, pc::keyboard_flag_2::left_alt},
};

template <size_t count>
uint8_t bits_for(SDL_Keymod modifiers, const modifier_bit (&table)[count])
{
    uint8_t bits = 0;
    for (const modifier_bit &entry : table)
        if (modifiers & entry.modifiers)
            bits |= entry.bit;
    return bits;
}

} // namespace

bios_keyboard_flags keyboard_flags_for(SDL_Keymod modifiers)
{
    return {bits_for(modifiers, flag_bits), bits_for(modifiers, flag_2_bits)};
}

bool toggles_fullscreen(const SDL_Keysym &key)
{
    if (key.sym == SDLK_F11)
        return true;
    return (key.sym == SDLK_RETURN || key.sym == SDLK_KP_ENTER) && (key.mod & KMOD_ALT) != 0;
}
