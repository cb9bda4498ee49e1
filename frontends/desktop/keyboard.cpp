/*
 * Table lookups over SDL's modifier bits and key codes. keyboard_flags_for runs one modifier state
 * through two tables, one for each flag byte, and window_key_action_for walks a third for the
 * entry that fits a key press. Nothing is kept between calls, so a result depends on the arguments
 * alone.
 */
#include "frontends/desktop/keyboard.h"

#include "platform/pc.h"

namespace {

struct modifier_bit {
    int modifiers; // any of these held sets the bit
    uint8_t bit;
};

// The shifts have a bit for each side, but KMOD_CTRL and KMOD_ALT cover both keys, so either one
// sets the bit here.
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
    // Left Ctrl sets a bit in both bytes, through KMOD_CTRL and then KMOD_LCTRL; right Ctrl sets
    // one in the first byte only.
    return {bits_for(modifiers, flag_bits), bits_for(modifiers, flag_2_bits)};
}

namespace {

// The window's keys: a key with any of `modifiers` held (or with none
// needed, 0) does the action.
struct window_key {
    SDL_Keycode key;
    int modifiers;
    window_key_action action;
};

constexpr window_key window_keys[] = {
    {SDLK_F11, 0, window_key_action::toggle_fullscreen},
    {SDLK_RETURN, KMOD_ALT, window_key_action::toggle_fullscreen},
    {SDLK_KP_ENTER, KMOD_ALT, window_key_action::toggle_fullscreen},
    {SDLK_F12, 0, window_key_action::save_picture},
    {SDLK_F5, KMOD_CTRL, window_key_action::save_picture},
    {SDLK_PAUSE, 0, window_key_action::toggle_pause},
    {SDLK_SPACE, 0, window_key_action::toggle_pause},
    {SDLK_RIGHT, 0, window_key_action::step},
    {SDLK_PERIOD, 0, window_key_action::step},
};

} // namespace

window_key_action window_key_action_for(const SDL_Keysym &key)
{
    // The first match wins. Modifiers an entry doesn't ask for are ignored: Shift+F11 still
    // toggles full screen, while Return without Alt matches nothing.
    for (const window_key &entry : window_keys)
        if (key.sym == entry.key && (entry.modifiers == 0 || (key.mod & entry.modifiers) != 0))
            return entry.action;
    return window_key_action::none;
}
