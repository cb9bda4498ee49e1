/*
 * Turns text such as 1,16,500-510 into inclusive ranges kept in the order given, which a lookup
 * then scans one by one, so overlapping or unsorted items do no harm.
 */
#include "frontends/record/frame_list.h"

#include "frontends/record/text_parsing.h"

bool frame_list::contains(uint64_t frame) const
{
    if (ranges.empty())
        return true;
    for (const frame_range &range : ranges)
        if (frame >= range.first && frame <= range.last)
            return true;
    return false;
}

bool parse_frame_list(const std::string &text, frame_list &list, std::string &error)
{
    list.ranges.clear();
    for (const std::string &item : split_on(text, ',')) {
        const size_t dash = item.find('-');
        frame_range range{};
        // A lone number becomes a range of one: 16 gives first and last 16. Otherwise the item is
        // cut at its first dash, and both halves must parse.
        const bool ok = dash == std::string::npos
                            ? parse_count(item, range.first) && ((range.last = range.first), true)
                            : parse_count(item.substr(0, dash), range.first) &&
                                  parse_count(item.substr(dash + 1), range.last);
        if (!ok || range.first == 0 || range.last < range.first) {
            error = "bad frame list item \"" + item + "\" (frames count from 1: N or A-B with A <= B)";
            return false;
        }
        list.ranges.push_back(range);
    }
    return true;
}
