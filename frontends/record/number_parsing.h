#pragma once

#include <stdint.h>

#include <string>

// Decimal digits only, no sign, no spaces, at most 18 digits.
inline bool parse_count(const std::string &text, uint64_t &value)
{
    if (text.empty() || text.size() > 18)
        return false;
    value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + static_cast<uint64_t>(c - '0');
    }
    return true;
}
