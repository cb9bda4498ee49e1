// What the real keyboard means here: the BIOS keyboard flag bytes 0417h and
// 0418h, kept from SDL's modifier state as the BIOS would keep them, and the
// keys that belong to the window rather than to the program.
#pragma once

#include <SDL.h>
#include <stdint.h>

struct bios_keyboard_flags {
    uint8_t flags;   // 0417h: shifts, Ctrl, Alt, lock states
    uint8_t flags_2; // 0418h: left Ctrl and left Alt down
};

bios_keyboard_flags keyboard_flags_for(SDL_Keymod modifiers);

// F11 and Alt+Enter switch the window to and from full screen. The program
// still sees the keys in the BIOS flags, as it would any others.
bool toggles_fullscreen(const SDL_Keysym &key);
