#include "frontends/common/crt_look.h"

#include <math.h>
#include <string.h>

#include <algorithm>

#include "frontends/common/scan_line_rows.h"

namespace {

// A beam's reach from its scan line's centre, in scan lines: a dark colour's
// narrow, a full one's wide. Past the reach it lights nothing, and the two
// reaches together stay under what the nearer beam leaves to the other at
// the least room (2/3 of a line at 3 rows to a line), so the row that holds
// a line's centre shows that line's colour alone.
constexpr double dark_reach = 0.30;
constexpr double bright_reach = 0.50;

// Distances are measured in these steps of a scan line, rounded up, so that
// only the row that holds a line's centre is at distance 0.
constexpr int steps_per_scan_line = 64;

// What a beam of channel value v lights at `distance` scan lines from the
// nearest edge of the row to the beam's centre: v at 0, falling smoothly
// to nothing at the beam's reach, flat at both ends.
double lit(int v, double distance)
{
    const double reach = dark_reach + (bright_reach - dark_reach) * v / 255.0;
    if (distance >= reach)
        return 0;
    const double x = distance / reach;
    return v * (1 - x * x * (3 - 2 * x));
}

// Appends text, or a number's digits, to a note, within its size.
void append(crt_note &note, size_t &length, const char *text)
{
    while (*text != 0 && length + 1 < sizeof note.text)
        note.text[length++] = *text++;
    note.text[length] = 0;
}

void append(crt_note &note, size_t &length, int value)
{
    char digits[12];
    char *at = digits + sizeof digits;
    *--at = 0;
    unsigned left = value < 0 ? 0u : static_cast<unsigned>(value);
    do
        *--at = static_cast<char>('0' + left % 10);
    while ((left /= 10) != 0);
    append(note, length, at);
}

// Floor division, for the rows above the first line's centre.
int64_t floor_div(int64_t a, int64_t b)
{
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

} // namespace

bool parse_picture_look(const char *name, picture_look &look)
{
    if (strcmp(name, "sharp") == 0)
        look = picture_look::sharp;
    else if (strcmp(name, "crt") == 0)
        look = picture_look::crt;
    else
        return false;
    return true;
}

picture_look drawn_look(picture_look wanted, int rows)
{
    if (wanted == picture_look::crt && rows >= crt_least_rows_per_scan_line * vga_scan_lines)
        return picture_look::crt;
    return picture_look::sharp;
}

crt_note crt_fallback_note(int rows)
{
    crt_note note{};
    size_t length = 0;
    append(note, length, "the crt look needs a picture ");
    append(note, length, crt_least_rows_per_scan_line * vga_scan_lines);
    append(note, length, " pixels high or more; at ");
    append(note, length, rows);
    append(note, length, " it is sharp");
    return note;
}

crt_beams::crt_beams(int rows)
{
    // Table 0: no beam.
    tables_.assign(256, 0);
    const int64_t units = 2 * static_cast<int64_t>(rows); // of a scan line, where row centres fall
    const int64_t half_row = vga_scan_lines;               // half a row, in those units
    rows_.resize(static_cast<size_t>(std::max(rows, 0)));
    for (int y = 0; y < rows; ++y) {
        // The row's centre is at (2y + 1) x 400 / (2 rows) scan lines from
        // the top; line k's centre at k + 1/2.
        const int64_t centre = (2 * static_cast<int64_t>(y) + 1) * vga_scan_lines - rows;
        const int64_t line = floor_div(centre, units);
        const int64_t past = centre - line * units; // below line's centre, in units
        auto steps = [&](int64_t distance) {
            const int64_t from_edge = std::max<int64_t>(0, distance - half_row);
            return static_cast<int>((from_edge * steps_per_scan_line + units - 1) / units);
        };
        beam_row &row = rows_[static_cast<size_t>(y)];
        // The nearer line's part is rounded and the farther's floored: the
        // sum of the two never passes the brighter beam, and rows as far
        // from their lines either way show alike.
        const bool upper_nearer = past <= units - past;
        if (line >= 0)
            row.upper = {static_cast<int>(line), table_for(steps(past), upper_nearer)};
        if (line + 1 < vga_scan_lines)
            row.lower = {static_cast<int>(line + 1), table_for(steps(units - past), !upper_nearer)};
        // A beam that doesn't reach the row is no part of it.
        if (row.upper.table == 0)
            row.upper = {};
        if (row.lower.table == 0)
            row.lower = {};
    }
}

int crt_beams::table_for(int distance_steps, bool rounded)
{
    if (distance_steps >= bright_reach * steps_per_scan_line)
        return 0;
    std::vector<int> &made = table_of_step_[rounded ? 1 : 0];
    if (made.size() <= static_cast<size_t>(distance_steps))
        made.resize(static_cast<size_t>(distance_steps) + 1, -1);
    int &index = made[static_cast<size_t>(distance_steps)];
    if (index >= 0)
        return index;
    index = table_count();
    const double distance = double(distance_steps) / steps_per_scan_line;
    for (int v = 0; v < 256; ++v) {
        const double value = lit(v, distance);
        tables_.push_back(static_cast<uint8_t>(rounded ? lround(value) : floor(value)));
    }
    return index;
}

void light_row(const uint8_t *upper, const uint8_t *upper_table, const uint8_t *lower, const uint8_t *lower_table,
               uint8_t *out, size_t bytes)
{
    for (size_t i = 0; i < bytes; ++i)
        out[i] = static_cast<uint8_t>((upper != nullptr ? upper_table[upper[i]] : 0) +
                                      (lower != nullptr ? lower_table[lower[i]] : 0));
}
