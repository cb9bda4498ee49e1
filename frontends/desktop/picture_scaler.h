// The VGA's picture drawn at the shown size on the CPU, straight into a
// window's own pixels, in either look: sharp, enlarged by whole multiples,
// nearest neighbour, then scaled smoothly to the shown size; or crt
// (crt_look.h), each shown row lit from its two scan lines, and columns
// scaled as in sharp. The X server's, Wayland's and SDL's window-surface
// presenters draw with it, and unless a renderer or vsync is asked for the
// window tries the X one first, whatever the display. It reads the frame
// buffer through the DAC and draws only the shown rows whose scan lines may
// have changed since the snapshot it drew before: for the scroller, the
// band's rows.
#pragma once

#include <stdint.h>

#include <memory>
#include <vector>

#include "frontends/common/crt_look.h"
#include "frontends/common/display_image.h"
#include "frontends/common/line_span.h"
#include "frontends/desktop/picture_layout.h"
#include "frontends/common/pixel_format.h"
#include "platform/emulated/dac_colours.h"

// One shown pixel along an axis: a blend of two source pixels, weight/256
// of the second.
struct axis_tap {
    int first = 0;
    int second = 0;
    uint32_t weight = 0;
};

// The taps of nearest-neighbour enlargement by the sharp prescale factor
// followed by bilinear scaling with pixel centres aligned, edges clamped.
std::vector<axis_tap> sharp_axis_taps(int source, int size);

// Shown rows [first, first + count) that all show the same pixels: the
// frame-buffer row top (-1: black) blended with bottom, weight/256 of it.
// Where a row spans many scan lines most shown rows repeat the one above.
struct row_run {
    int first = 0;
    int count = 0;
    int top = -1;
    int bottom = -1;
    uint32_t weight = 0;
    int same_as = -1;

    bool operator==(const row_run &) const = default;
};

class picture_scaler {
public:
    // Forgets what the target holds: the next draw draws every row.
    void invalidate() { drawn_ = false; }
    // The look asked for; drawn where the shown size has room for it.
    void set_look(picture_look look)
    {
        look_ = look;
        drawn_ = false;
    }

    // The target's pixels are cells of a colour map (an 8-bit X screen's):
    // each DAC entry's cell, and black's. A blend has no cell of its own, so
    // the picture is drawn sharp, nearest neighbour on both axes, in either
    // look. Given again whenever a cell changes; cells of entries the frame
    // buffer has not shown yet may change without a redraw.
    void use_colour_map(const uint32_t (&cells)[dac_entries], uint32_t black);
    bool draws_sharp_only() const { return mapped_; }

    // The runs of shown rows, top to bottom, that may show something other
    // than the target holds from the snapshot drawn before: every row after
    // invalidate(), or for a new size or format. Each run is then drawn
    // once by draw_run, before the next snapshot.
    // The format is one scaler_writes().
    const std::vector<row_run> &changed_runs(const display_snapshot &display, pixel_size size,
                                             const pixel_format &format);
    // A run's row, size.width pixels, into out, with stores that go
    // around the cache: out is for another process to read. Runs the same
    // as another need not be drawn.
    void draw_run(const display_snapshot &display, const row_run &run, void *out);
    // The same row in the scaler's own memory, valid until the next call:
    // for a presenter that compares it with the row it drew before.
    const void *scaled_run(const display_snapshot &display, const row_run &run);
    // `bytes` of a row into out the way draw_run stores them.
    static void store(void *out, const void *row, size_t bytes);
    // The rows drawn so far are in memory for that process to read.
    void finish_runs();

    // Draws the snapshot at `size` into pixels (pitch in bytes), each
    // changed run's row once and stored down its run, and lists the rows it
    // wrote. The target holds what the last draw left there, unless
    // invalidated.
    void draw(const display_snapshot &display, pixel_size size, const pixel_format &format, uint8_t *pixels,
              int pitch, std::vector<line_span> &changed);

private:
    // Frame-buffer rows top and bottom (-1: black) blended, weight/256 of
    // bottom, through the DAC, then scaled across into out.
    void scale_row(const display_snapshot &display, int top, int bottom, uint32_t weight, uint32_t *out);
    // A run's row in the crt look, scaled across into out.
    void light_row(const display_snapshot &display, const row_run &run, uint32_t *out);
    void scale_across(const uint32_t *source, uint32_t *out) const;
    void source_colours(const display_snapshot &display, int row, uint32_t *colours) const;
    void crt_runs(const display_snapshot &display, bool every_row);
    // row_ as the target stores it, in packed_ where that is another format.
    const void *target_row();

    bool drawn_ = false;
    pixel_size size_;
    pixel_format format_;
    // The format the rows are scaled in: the target's where its channels
    // are bytes, else 8 bits a channel, packed into the target's afterwards.
    pixel_format scaled_;
    std::vector<axis_tap> column_taps_; // from the frame buffer's columns
    // At a whole multiple of 320 wide (or 0), each pixel of a row is only
    // repeated: no tap blends.
    int whole_multiple_ = 0;
    std::vector<axis_tap> row_taps_;    // from the picture's scan lines
    uint32_t colours_[dac_entries] = {}; // the DAC's, in the scaled format
    bool mapped_ = false;                // the target's pixels are colour map cells
    uint32_t cells_[dac_entries] = {};   // then each entry's cell
    uint32_t black_cell_ = 0;
    picture_look look_ = picture_look::sharp;
    std::unique_ptr<crt_beams> beams_;  // in the crt look, for the shown height
    std::vector<uint32_t> lit_colours_; // the DAC's through each beam table, scaled, alpha clear
    std::vector<row_run> runs_;
    // What a crt run shows: its two frame-buffer rows and their tables.
    struct crt_row_key {
        int top, upper_table, bottom, lower_table;
        bool operator==(const crt_row_key &) const = default;
    };
    std::vector<crt_row_key> run_keys_;
    std::vector<uint8_t> rows_kept_;    // every run's row as stored, for the runs the same as it
    std::vector<uint32_t> row_;         // one run's row, before it is stored down the run
    std::vector<uint8_t> packed_;       // the same in the target's format, where that differs
    uint32_t channel_tables_[3][256] = {}; // each 8-bit channel, red, green, blue, in its place there
};
