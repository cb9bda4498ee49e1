/*
 * Turns key schedule text into a list of keyboard flag changes and tells which flags hold at a
 * given retrace. The parser cuts the text at commas, each item at its first colon and the keys at
 * plus signs. It also makes sure the retraces rise, which the lookup relies on: it takes the last
 * entry that has been reached.
 */
#include "frontends/record/key_schedule.h"

#include "frontends/record/text_parsing.h"
#include "platform/pc.h"

namespace {

struct key_name {
    const char *name;
    uint8_t bit;
};

constexpr key_name key_names[] = {
    {"rshift", pc::keyboard_flag::right_shift},    {"lshift", pc::keyboard_flag::left_shift},
    {"ctrl", pc::keyboard_flag::ctrl},             {"alt", pc::keyboard_flag::alt},
    {"scrolllock", pc::keyboard_flag::scroll_lock}, {"numlock", pc::keyboard_flag::num_lock},
    {"capslock", pc::keyboard_flag::caps_lock},    {"insert", pc::keyboard_flag::insert},
};

// "none" counts only when it stands alone; "none+ctrl" is refused, and so is the empty name in
// "ctrl+".
bool parse_keys(const std::string &text, uint8_t &flags)
{
    flags = 0;
    if (text == "none")
        return true;
    for (const std::string &name : split_on(text, '+')) {
        bool known = false;
        for (const key_name &key : key_names) {
            if (name == key.name) {
                flags |= key.bit;
                known = true;
            }
        }
        if (!known)
            return false;
    }
    return true;
}

} // namespace

uint8_t key_schedule::flags_after(uint64_t retraces) const
{
    uint8_t flags = 0;
    // With changes at 0 and 100, retrace 99 gives the first one's flags and 100 the second's.
    // Before the first entry no flag is held.
    for (const key_change &change : changes)
        if (change.from_retrace <= retraces)
            flags = change.flags;
    return flags;
}

bool parse_key_schedule(const std::string &text, key_schedule &schedule, std::string &error)
{
    schedule.changes.clear();
    for (const std::string &item : split_on(text, ',')) {
        const size_t colon = item.find(':');
        key_change change{};
        // The colon is tested first because the two substr calls need its position.
        if (colon == std::string::npos || !parse_count(item.substr(0, colon), change.from_retrace) ||
            !parse_keys(item.substr(colon + 1), change.flags)) {
            error = "bad key schedule item \"" + item +
                    "\" (N:KEYS, KEYS being none or names joined by + from ctrl, alt, lshift, rshift, "
                    "scrolllock, numlock, capslock, insert)";
            return false;
        }
        if (!schedule.changes.empty() && change.from_retrace <= schedule.changes.back().from_retrace) {
            error = "key schedule retraces must increase: \"" + item + "\"";
            return false;
        }
        schedule.changes.push_back(change);
    }
    return true;
}
