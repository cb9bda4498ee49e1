// "--keys 0:none,100:ctrl+alt": what is held from which retrace on.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

struct key_change {
    uint64_t from_retrace; // 0: from the start
    uint8_t flags;         // the BIOS byte at 0040:0017h
};

struct key_schedule {
    std::vector<key_change> changes; // from_retrace strictly increasing

    // The flags held once `retraces` retraces have passed.
    uint8_t flags_after(uint64_t retraces) const;
};

// KEYS is "none" or names joined by "+" from ctrl, alt, lshift, rshift,
// scrolllock, numlock, capslock, insert. Returns false and sets error on
// anything else.
bool parse_key_schedule(const std::string &text, key_schedule &schedule, std::string &error);
