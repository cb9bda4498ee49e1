// The look of a VGA monitor, for the viewers that offer it: the picture's
// 400 scan lines drawn as lines of light with darker gaps between them, as a
// 31 kHz monitor's beam drew each one. A line's beam is the wider the
// brighter its colour, so bright lines close the gap more than dark ones.
// The look is vertical only: columns are scaled as in the sharp picture and
// never blurred sideways.
//
// It needs room. With fewer than crt_least_rows_per_scan_line output rows to
// a scan line there is no row for the lit line and one for each side of the
// gap, and the lines would beat against the rows (moiré): there the sharp
// picture is drawn instead, pixel for pixel.
//
// Plain arithmetic for every front end: which scan lines light an output row
// and how strongly, as tables of 8-bit channel values. What a front end does
// with the tables (a palette per table, a row of bytes) is its own.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <vector>


enum class picture_look {
    sharp, // every scan line as a block of rows, the default
    crt,   // scan lines lit and gaps between them, where there is room
};

// "sharp" or "crt"; false for any other name.
bool parse_picture_look(const char *name, picture_look &look);

// Output rows to a scan line, at least, for the crt look: one for the lit
// line and one for each side of the gap.
constexpr int crt_least_rows_per_scan_line = 3;

// The look a picture `rows` high is drawn in when `wanted` is asked for.
picture_look drawn_look(picture_look wanted, int rows);

// The one line a viewer says, once, when it draws sharp in place of crt:
// "the crt look needs a picture 1200 pixels high or more; at 1080 it is
// sharp". Plain characters, so that the web page's program needs no
// strings or formatted output for it.
struct crt_note {
    char text[96];
};
crt_note crt_fallback_note(int rows);

// One beam's part in an output row: the scan line it draws (-1 for none)
// and the table of what it makes of each channel value there.
struct beam_part {
    int scan_line = -1;
    int table = 0;

    bool operator==(const beam_part &) const = default;
};

// The two scan lines nearest an output row's centre, above and below it
// (or on it), where their beams reach it. Each lights the row by its own
// table; the row's channel value is the sum of the two, never more than the
// brighter of the two values.
struct beam_row {
    beam_part upper;
    beam_part lower;

    bool operator==(const beam_row &) const = default;
};

class crt_beams {
public:
    // The beams of a picture `rows` high; drawn_look(crt, rows) must be crt.
    explicit crt_beams(int rows);

    int rows() const { return static_cast<int>(rows_.size()); }
    const beam_row &row(int y) const { return rows_[static_cast<size_t>(y)]; }
    // Table 0 lights nothing: a part with no scan line has it.
    int table_count() const { return static_cast<int>(tables_.size() / 256); }
    // 256 channel values, as the beam lights them at the table's distance.
    const uint8_t *table(int index) const { return &tables_[static_cast<size_t>(index) * 256]; }

private:
    int table_for(int distance_steps, bool rounded);

    std::vector<beam_row> rows_;
    std::vector<uint8_t> tables_;
    std::vector<int> table_of_step_[2]; // by distance step, floored and rounded; -1 until made
};

// An output row of bytes, any order of channels: each byte of the upper
// scan line's row lit by its table, plus the lower's. Either row may be
// null for black.
void light_row(const uint8_t *upper, const uint8_t *upper_table, const uint8_t *lower, const uint8_t *lower_table,
               uint8_t *out, size_t bytes);
