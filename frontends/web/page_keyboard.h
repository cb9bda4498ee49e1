// The keys the program can see, from the browser's key events, kept in the
// BIOS keyboard flag bytes 0417h and 0418h as the desktop window keeps them:
// Shift, Ctrl and Alt of either side, the lock states, left Ctrl and left
// Alt of their own.
#pragma once

#include <stdint.h>

struct page_lock_states {
    bool caps_lock = false;
    bool num_lock = false;
    bool scroll_lock = false;
};

struct page_keyboard {
    uint8_t held = 0; // the modifier keys down, one bit each
    page_lock_states locks;
};

// A key going down or up, by KeyboardEvent.code, and the lock states the
// event reports. Keys other than the modifiers change nothing but the locks.
void page_keyboard_event(page_keyboard &keyboard, const char *code, bool down, page_lock_states locks);
// Focus lost or the tab hidden: the page hears no key going up, so none
// stays held. The lock states stay as they are.
void page_keyboard_release_all(page_keyboard &keyboard);

uint8_t page_keyboard_flags(const page_keyboard &keyboard);   // 0417h
uint8_t page_keyboard_flags_2(const page_keyboard &keyboard); // 0418h
