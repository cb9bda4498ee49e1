// What the real keyboard means here: the BIOS keyboard flag bytes 0417h and
// 0418h, kept from SDL's modifier state as the BIOS would keep them, and the
// keys that belong to the window rather than to the program, in one table.
#pragma once

#include <SDL.h>
#include <stdint.h>

struct bios_keyboard_flags {
    uint8_t flags;   // 0417h: shifts, Ctrl, Alt, lock states
    uint8_t flags_2; // 0418h: left Ctrl and left Alt down
};

bios_keyboard_flags keyboard_flags_for(SDL_Keymod modifiers);

// What a key pressed in the window does there. The program still sees the
// keys in the BIOS flags, as it would any others.
enum class window_key_action {
    none,
    toggle_fullscreen, // F11, Alt+Enter
    save_picture,      // F12, Ctrl+F5: the frame as a PNG
    toggle_pause,      // Pause, Space
    step,              // Right arrow, ".": one frame, while paused
};

window_key_action window_key_action_for(const SDL_Keysym &key);
