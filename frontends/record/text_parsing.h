// The small grammar pieces the recorder's options share.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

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

// "a,b,,c" gives "a", "b", "", "c": empty items stay, for the caller to refuse.
inline std::vector<std::string> split_on(const std::string &text, char separator)
{
    std::vector<std::string> items;
    size_t start = 0;
    for (;;) {
        const size_t end = text.find(separator, start);
        items.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            return items;
        start = end + 1;
    }
}
