// The desktop window's parts: its size and the picture's place in it, the
// CPU scaler, the choice of presenter, the BIOS keyboard flags and the frame
// schedule.
#include <gtest/gtest.h>

#include <math.h>
#include <string.h>

#include <algorithm>
#include <functional>
#include <random>
#include <utility>

#include "frontends/common/display_image.h"
#include "frontends/common/vga_timing.h"
#include "frontends/desktop/buffer_rows.h"
#include "frontends/desktop/changed_columns.h"
#include "frontends/desktop/display_window.h"
#include "frontends/desktop/keyboard.h"
#include "frontends/desktop/picture_layout.h"
#include "frontends/desktop/picture_scaler.h"
#include "tests/support/lit_picture.h"

namespace {

// The expected sizes are all 4k x 3k, with k the least of 240, width / 4 and height / 3, each
// rounded down. For 1366 x 701 that is min(240, 341, 233) = 233, so 932 x 699, two rows short of
// the height so that the ratio stays exact.
TEST(picture_layout, window_opens_at_960_by_720_or_the_largest_4_3_that_fits)
{
    struct size_case {
        pixel_size usable, expected;
    };
    const size_case cases[] = {
        {{1920, 1050}, {960, 720}}, {{960, 720}, {960, 720}}, {{1024, 600}, {800, 600}},
        {{800, 1000}, {800, 600}},  {{1366, 701}, {932, 699}}, {{100, 50}, {64, 48}},
    };
    for (const size_case &c : cases) {
        const pixel_size size = initial_window_size(c.usable);
        EXPECT_EQ(size.width, c.expected.width) << c.usable.width << "x" << c.usable.height;
        EXPECT_EQ(size.height, c.expected.height) << c.usable.width << "x" << c.usable.height;
        // Checked by cross-multiplying, so no rounding can hide a size that is a pixel off: 932 *
        // 3 and 699 * 4 are both 2796.
        EXPECT_EQ(size.width * 3, size.height * 4);
    }
}

TEST(picture_layout, picture_is_4_3_and_centred_between_black_bars)
{
    struct rect_case {
        pixel_size output;
        pixel_rect expected;
    };
    // The bars halve what is left over and round down, so an odd pixel goes to the right or the
    // bottom: 1001 - 960 = 41 gives x = 20, with 21 columns on the other side. At 321 x 241 the
    // single spare pixel each way leaves the origin at 0.
    const rect_case cases[] = {
        {{960, 720}, {0, 0, 960, 720}},      {{1920, 1080}, {240, 0, 1440, 1080}},
        {{960, 1000}, {0, 140, 960, 720}},   {{1001, 720}, {20, 0, 960, 720}},
        {{321, 241}, {0, 0, 321, 240}},
    };
    for (const rect_case &c : cases) {
        SCOPED_TRACE(std::to_string(c.output.width) + "x" + std::to_string(c.output.height));
        const pixel_rect rect = letterbox_4_3(c.output);
        EXPECT_EQ(rect.x, c.expected.x);
        EXPECT_EQ(rect.y, c.expected.y);
        EXPECT_EQ(rect.width, c.expected.width);
        EXPECT_EQ(rect.height, c.expected.height);
    }
    // The VGA's 400 lines go to 720 rows through 800: whole multiples, at
    // least the shown size.
    const pixel_size enlarged = sharp_prescale_size({320, 400}, {960, 720});
    // Across, 3 * 320 is exactly 960. Down, one times 400 falls short of 720, so it takes two.
    EXPECT_EQ(enlarged.width, 960);
    EXPECT_EQ(enlarged.height, 800);
}

// A display as the software PC hands it over: random frame buffer and DAC,
// each row shown on `lines_per_row` scan lines.
struct fake_display {
    uint8_t memory[0x10000];
    uint8_t dac[256][3];
    // Refers to the arrays above instead of holding their contents, so a test that alters memory
    // changes what the next draw sees. A copied fake_display would still show the original's
    // arrays.
    display_snapshot snapshot{};

    // The standard fixes mt19937's output for a given seed, and no distribution is used, so each
    // seed gives the same picture everywhere and a failing pixel can be found again.
    fake_display(unsigned seed, int lines_per_row)
    {
        std::mt19937 random(seed);
        for (uint8_t &byte : memory)
            byte = static_cast<uint8_t>(random());
        for (auto &entry : dac)
            for (uint8_t &component : entry)
                component = static_cast<uint8_t>(random() & pc::dac_component_mask);
        // The row height is stored less one: 17 lines a row go in as 16. The empty change flags
        // mark nothing as changed, so a first draw that covers everything does so because the
        // scaler is new, not because of the flags.
        snapshot = {pc::graphics_mode, memory, dac, static_cast<uint8_t>(lines_per_row - 1), {}};
    }
};

// What the scaler must equal: the VGA's picture enlarged by whole
// multiples, then sampled bilinearly at the shown pixels' centres, in
// floating point.
std::vector<double> reference_scale(const rgb_image &picture, pixel_size size, int channel)
{
    // The whole multiple is at least the shown size, so the bilinear step that follows only ever
    // reduces or keeps the size. For 960 x 720 the factors are 3 across and 2 down.
    const pixel_size enlarged = sharp_prescale_size({picture.width, picture.height}, size);
    const int kx = enlarged.width / picture.width, ky = enlarged.height / picture.height;
    // Takes coordinates in the enlarged picture and divides them back to a source pixel. The clamp
    // matters at the far edges, where the caller asks for u0 + 1 or v0 + 1: with u at 959 of 960
    // columns, column 960 is requested and 959 is used, at weight 0.
    auto source = [&](int ex, int ey) {
        ex = std::clamp(ex, 0, enlarged.width - 1);
        ey = std::clamp(ey, 0, enlarged.height - 1);
        return double(picture.at(ex / kx, ey / ky)[channel]);
    };
    std::vector<double> out;
    for (int y = 0; y < size.height; ++y)
        for (int x = 0; x < size.width; ++x) {
            // Maps pixel centres to pixel centres, hence the half added before scaling and taken
            // off after. Adding 0.5 first also makes the whole product floating point, so the
            // division loses nothing. From 800 rows to 720, row 0 lands at 0.5 * 800 / 720 - 0.5 =
            // 0.056.
            const double u = std::clamp((x + 0.5) * enlarged.width / size.width - 0.5, 0.0, enlarged.width - 1.0);
            const double v = std::clamp((y + 0.5) * enlarged.height / size.height - 0.5, 0.0, enlarged.height - 1.0);
            const int u0 = int(floor(u)), v0 = int(floor(v));
            const double fu = u - u0, fv = v - v0;
            // Blends across on the two neighbouring rows first, then down between the results. The
            // values stay unrounded, so the reference adds no rounding error of its own to the
            // comparison.
            const double top = source(u0, v0) * (1 - fu) + source(u0 + 1, v0) * fu;
            const double bottom = source(u0, v0 + 1) * (1 - fu) + source(u0 + 1, v0 + 1) * fu;
            out.push_back(top * (1 - fv) + bottom * fv);
        }
    return out;
}

// A 32-bit picture without padding between rows. The pixels start at zero, so finding the opaque
// byte set in a pixel proves that the scaler wrote it.
struct scaled_target {
    pixel_size size;
    std::vector<uint32_t> pixels;

    explicit scaled_target(pixel_size s) : size(s), pixels(static_cast<size_t>(s.width) * s.height) {}
    uint8_t *bytes() { return reinterpret_cast<uint8_t *>(pixels.data()); }
    int pitch() const { return size.width * 4; }
    // Good only for channels 8 bits wide. The shift binds tighter than the mask, so the channel is
    // moved down first and then cut to its byte.
    int channel(int x, int y, int shift) const
    {
        return pixels[static_cast<size_t>(y) * size.width + x] >> shift & 0xFF;
    }
};

// Keeps the spans' order and any row listed twice, so comparing the result with an expected list
// also catches rows that are repeated or out of order.
std::vector<int> rows_of(const std::vector<line_span> &spans)
{
    std::vector<int> rows;
    for (const line_span &span : spans)
        for (int y = span.first; y < span.first + span.count; ++y)
            rows.push_back(y);
    return rows;
}

TEST(picture_scaler, matches_whole_multiples_then_bilinear)
{
    fake_display display(5, 3); // 133 rows and a third, then black
    rgb_image picture;
    render_display(display.snapshot, picture);
    // These cover a whole multiple across (960), the source's own size, sizes with no whole ratio,
    // one smaller than the source, and 650 x 810, which lies just over twice the source each way.
    const pixel_size sizes[] = {{960, 720}, {320, 400}, {400, 300}, {333, 250}, {160, 120}, {650, 810}};
    const pixel_format packing{4, 0, 8, 16, 8, 8, 8, 0xFF000000}; // another channel order than the default
    for (const pixel_size size : sizes) {
        SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
        // A new scaler for each size, so that every draw here is a first draw and owes nothing to
        // the size before.
        picture_scaler scaler;
        scaled_target target(size);
        std::vector<line_span> changed;
        scaler.draw(display.snapshot, size, packing, target.bytes(), target.pitch(), changed);
        EXPECT_EQ(rows_of(changed).size(), size_t(size.height)) << "a first draw draws every row";
        for (int channel = 0; channel < 3; ++channel) {
            // The target holds whole numbers and the reference fractions, so the check allows a
            // difference of 2 steps out of 255. Red, green and blue sit at shifts 0, 8 and 16 in
            // this packing, which is why the shift grows with the channel.
            const std::vector<double> expected = reference_scale(picture, size, channel);
            for (int y = 0; y < size.height; ++y)
                for (int x = 0; x < size.width; ++x)
                    ASSERT_NEAR(target.channel(x, y, packing.red_shift + 8 * channel),
                                expected[static_cast<size_t>(y) * size.width + x], 2.0)
                        << "channel " << channel << " at " << x << "," << y;
        }
        for (uint32_t pixel : target.pixels)
            ASSERT_EQ(pixel & 0xFF000000, 0xFF000000u);
    }

    display.snapshot.video_mode = pc::text_mode;
    scaled_target text({96, 72});
    std::vector<line_span> changed;
    // The temporary scaler has drawn nothing before, so it must fill the whole target. Black means
    // opaque black: pixels left at their initial zero would not be counted.
    picture_scaler().draw(display.snapshot, text.size, packing, text.bytes(), text.pitch(), changed);
    EXPECT_EQ(std::count(text.pixels.begin(), text.pixels.end(), 0xFF000000u), 96 * 72) << "text mode is black";
}

TEST(picture_scaler, writes_every_format_a_window_has_as_the_8_bit_picture_at_its_width)
{
    struct format_case {
        const char *name;
        pixel_format format;
    };
    // After the bytes per pixel come the shifts of red, green and blue, then their widths, then
    // the bits set in every pixel. In 5-6-5, red starts at bit 11, green at 5 and blue at 0. Where
    // the last value is 0, the unused bits must come out as 0 too.
    const format_case cases[] = {
        {"16 bits, 5-6-5", {2, 11, 5, 0, 5, 6, 5, 0}},
        {"15 bits, 5-5-5", {2, 10, 5, 0, 5, 5, 5, 0}},
        {"30 bits, 10-10-10", {4, 20, 10, 0, 10, 10, 10, 0}},
        {"30 bits, blue first", {4, 0, 10, 20, 10, 10, 10, 0}},
        {"32 bits, blue first with alpha", {4, 0, 8, 16, 8, 8, 8, 0xFF000000}},
    };
    fake_display display(21, 17);
    // 960 is three times 320, so columns are only repeated; 1000 / 320 is 3.125, so neighbouring
    // columns are blended as well.
    for (const pixel_size size : {pixel_size{960, 720}, pixel_size{1000, 750}}) {
        scaled_target reference(size);
        std::vector<line_span> changed;
        // The default format, 8 bits a channel with red at bit 16, is the yardstick: every other
        // format must hold these same values brought to its own widths, not values scaled
        // separately.
        picture_scaler().draw(display.snapshot, size, pixel_format{}, reference.bytes(), reference.pitch(), changed);
        for (const format_case &c : cases) {
            SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(size.width));
            ASSERT_TRUE(scaler_writes(c.format));
            // Rows a little longer than the picture: what lies past it stays.
            const int pitch = size.width * c.format.bytes + 8;
            // Filled with a known byte so that a write past the end of a row shows up. At 960
            // pixels of 2 bytes the pitch is 1928, and the last 8 bytes of each row must still be
            // 0xA5.
            std::vector<uint8_t> target(static_cast<size_t>(pitch) * size.height, 0xA5);
            picture_scaler().draw(display.snapshot, size, c.format, target.data(), pitch, changed);
            int wrong = 0, overwritten = 0;
            for (int y = 0; y < size.height; ++y) {
                const uint8_t *row = &target[static_cast<size_t>(y) * pitch];
                for (int x = 0; x < size.width; ++x) {
                    // Starts at zero because a 2-byte format fills only half of it; the rest has
                    // to be zero for the comparison with the 32-bit expected value. Copying the
                    // bytes also avoids reading a byte buffer through a wider type.
                    uint32_t pixel = 0;
                    memcpy(&pixel, row + x * c.format.bytes, static_cast<size_t>(c.format.bytes));
                    const uint32_t rgb = reference.pixels[static_cast<size_t>(y) * size.width + x] & 0xFFFFFF;
                    const uint32_t expected = c.format.opaque |
                                              channel_at_width(rgb >> 16, c.format.red_bits) << c.format.red_shift |
                                              channel_at_width(rgb >> 8 & 0xFF, c.format.green_bits)
                                                  << c.format.green_shift |
                                              channel_at_width(rgb & 0xFF, c.format.blue_bits) << c.format.blue_shift;
                    // Counted and checked once after the loops, so a broken format gives one
                    // failure with a total instead of one for each of up to 750,000 pixels.
                    wrong += pixel != expected;
                }
                overwritten += std::count_if(row + size.width * c.format.bytes, row + pitch,
                                             [](uint8_t b) { return b != 0xA5; });
            }
            EXPECT_EQ(wrong, 0);
            EXPECT_EQ(overwritten, 0);
        }
    }
}

TEST(picture_scaler, draws_only_the_rows_the_changes_touch)
{
    fake_display display(9, 17); // as the scroller sets it: rows 0 to 23 shown
    const pixel_size size{960, 720};
    const pixel_format packing;
    scaled_target target(size);
    picture_scaler scaler;
    std::vector<line_span> changed;
    // Draws onto the same target with the same scaler each time, so what one call leaves behind is
    // the starting point of the next. The list of rows describes the latest draw alone, which the
    // empty result below depends on.
    auto draw = [&] {
        scaler.draw(display.snapshot, size, packing, target.bytes(), target.pitch(), changed);
        return rows_of(changed);
    };
    // Brings the target and the scaler up to date; its rows are not looked at. Without it the next
    // draw would be a first one and cover everything.
    draw();
    EXPECT_TRUE(draw().empty()) << "nothing changed";

    // Row 5 gets new pixels; row 7 is stored to with what it held; row 30
    // is shown on no scan line.
    display.memory[5 * 320 + 3] ^= 0xFF;
    for (int row : {5, 7, 30})
        display.snapshot.changes.rows[row] = true;
    // Row 5 is scan lines 85 to 101 and row 7 lines 119 to 135; at 720 rows
    // a scan line is 1.8 shown rows, so they are rows 153 to 183 (183 blends
    // line 101 with 102) and 214 (118 with 119) to 244 (135 with 136).
    std::vector<int> touching;
    for (const auto &[first, last] : {std::pair{153, 183}, std::pair{214, 244}})
        for (int y = first; y <= last; ++y)
            touching.push_back(y);
    EXPECT_EQ(draw(), touching);
    // Drawn from nothing by a new scaler, this shows that the rows left alone above were still
    // right, not merely that the redrawn ones are.
    scaled_target whole(size);
    picture_scaler().draw(display.snapshot, size, packing, whole.bytes(), whole.pitch(), changed);
    EXPECT_EQ(target.pixels, whole.pixels) << "drawing only the changes gives the same picture";
    // The test clears the flags itself. Left set, they would carry over into the cases below.
    display.snapshot.changes = {};

    struct redraw_case {
        const char *name;
        std::function<void()> change;
    };
    // Each change is only announced; no pixel, colour or mode really differs. The last case sets
    // no flag at all, so it shows that invalidate() is enough by itself.
    const redraw_case every_row[] = {
        {"the DAC", [&] { display.snapshot.changes.dac = true; }},
        {"the CRTC", [&] { display.snapshot.changes.crtc = true; }},
        {"the mode", [&] { display.snapshot.changes.mode = true; }},
        {"invalidated", [&] { scaler.invalidate(); }},
    };
    for (const redraw_case &c : every_row) {
        SCOPED_TRACE(c.name);
        c.change();
        EXPECT_EQ(draw().size(), size_t(size.height));
        // Cleared after each case, or the DAC's flag would still be set for the CRTC's case and
        // could pass it.
        display.snapshot.changes = {};
    }
}

TEST(picture_scaler, each_run_is_one_row_repeated_and_the_runs_are_what_changed)
{
    struct run_case {
        const char *name;
        int lines_per_row;
        pixel_size size;
    };
    // The scroller's 17 lines a row, at the window's first size and one that
    // blends across; mode 13h's own 2 lines a row, whose runs are short.
    const run_case cases[] = {
        {"17 lines, 960 x 720", 17, {960, 720}}, {"17 lines, 1000 x 750", 17, {1000, 750}},
        {"2 lines, 640 x 480", 2, {640, 480}},
    };
    for (const run_case &c : cases) {
        SCOPED_TRACE(c.name);
        fake_display display(11, c.lines_per_row);
        const pixel_format packing;
        // The picture as a whole draw gives it, kept up to date by the same.
        scaled_target whole(c.size);
        // Two scalers follow the same display: this one keeps the whole picture current, the other
        // hands out runs. Each has its own record of what it has drawn, so neither draw spoils the
        // other's.
        picture_scaler reference;
        std::vector<line_span> changed;
        reference.draw(display.snapshot, c.size, packing, whole.bytes(), whole.pitch(), changed);

        picture_scaler scaler;
        std::vector<uint32_t> row(static_cast<size_t>(c.size.width));
        // Draws each run once and compares that one row with every shown row the run covers, so
        // the whole picture must be up to date before this is called. It returns the rows covered,
        // in order. Since it returns a value, it can use EXPECT but not ASSERT, which returns
        // void.
        auto check_runs = [&](const std::vector<row_run> &runs) -> std::vector<int> {
            std::vector<int> rows;
            int wrong = 0;
            for (size_t i = 0; i < runs.size(); ++i) {
                const row_run &run = runs[i];
                scaler.draw_run(display.snapshot, run, row.data());
                for (int y = run.first; y < run.first + run.count; ++y) {
                    wrong += !std::equal(row.begin(), row.end(), whole.pixels.begin() + y * c.size.width);
                    rows.push_back(y);
                }
                // Runs that touch must differ in their top row, bottom row or weight; if all three
                // match, they are one run split in two and the same row would be drawn twice. Runs
                // with a gap between them may be alike.
                if (i > 0 && runs[i - 1].first + runs[i - 1].count == run.first) {
                    EXPECT_FALSE(runs[i - 1].top == run.top && runs[i - 1].bottom == run.bottom &&
                                 runs[i - 1].weight == run.weight)
                        << "two runs of one row at " << run.first;
                }
            }
            // Comes after the last draw_run, and before changed_runs is asked again for the next
            // frame.
            scaler.finish_runs();
            EXPECT_EQ(wrong, 0) << "size rows unlike their run's row";
            return rows;
        };
        const std::vector<row_run> first = scaler.changed_runs(display.snapshot, c.size, packing);
        EXPECT_EQ(check_runs(first).size(), size_t(c.size.height)) << "a first draw draws every row";
        if (c.lines_per_row == 17) {
            // 400 lines at 17 a row reach into 24 rows. At these sizes a shown row steps by at
            // least one enlarged row, so at most one blends at each of the 23 boundaries: 47 runs
            // at the most. Mode 13h's 2 lines a row show 200 rows and would exceed the limit.
            EXPECT_LT(first.size(), 60u) << "24 frame-buffer rows size, with a blend between each two";
        }

        // Rows 4 to 19, the band, as each frame stores to them.
        for (int r = 4; r <= 19; ++r) {
            // The pixel and its row's flag change together, as the scalers look for changes by the
            // flags.
            display.memory[r * 320 + 100] ^= 0x5A;
            display.snapshot.changes.rows[r] = true;
        }
        // Must come before the runs are checked: it updates the picture they are compared with and
        // leaves in changed the rows they should cover. The flags stay set until both scalers have
        // read them.
        reference.draw(display.snapshot, c.size, packing, whole.bytes(), whole.pitch(), changed);
        const std::vector<row_run> band = scaler.changed_runs(display.snapshot, c.size, packing);
        EXPECT_EQ(check_runs(band), rows_of(changed)) << "the runs are the rows a whole draw finds changed";
        display.snapshot.changes = {};
    }
}

TEST(buffer_rows, a_buffer_taken_up_again_gets_every_row_drawn_meanwhile_and_no_other)
{
    // Buffers as the frame each row was last drawn for; the picture shown
    // is the one drawn last. Rows 0 to 9 with a picture 2 rows down.
    constexpr int rows = 10, offset = 2;
    struct turn {
        size_t buffer;
        std::vector<line_span> drawn; // in the picture's rows
    };
    // No buffer is used twice in a row, so the one on the screen is always another than the one
    // being drawn and can serve as the source of the copy.
    const turn turns[] = {
        {0, {{0, 8}}},         // all of it, into the first buffer
        {1, {{1, 2}}},         // a new buffer: everything else comes from the first
        {0, {{4, 1}}},         // the first again: rows 1 and 2 from the second
        {1, {}},               // nothing drawn: rows 4 from the first
        {2, {{0, 1}, {7, 1}}}, // a third, new
        {0, {{3, 2}}},
        {1, {{0, 8}}},
        {2, {}},
    };
    buffer_rows ledger;
    ledger.reset(rows);
    std::vector<std::vector<int>> buffers;
    // What the screen should show: for each row, the turn that last drew it, or -1 if none has.
    // Rows 0 and 1 lie above the picture and stay at -1 to the end.
    std::vector<int> truth(rows, -1);
    int on_screen = -1;
    for (size_t t = 0; t < std::size(turns); ++t) {
        SCOPED_TRACE("turn " + std::to_string(t));
        const turn &now = turns[t];
        // An index equal to the number of buffers stands for a new one, and the ledger must give
        // it that same index, since both sides name buffers by it.
        if (now.buffer == buffers.size()) {
            EXPECT_EQ(ledger.add_buffer(), now.buffer);
            buffers.emplace_back(rows, -1);
        }
        // Taken before this turn draws, as drawing would end the freshness. All the rows have to
        // be -1: a used buffer still has -1 in the two rows above the picture.
        const bool fresh = std::count(buffers[now.buffer].begin(), buffers[now.buffer].end(), -1) == rows;
        std::vector<int> &target = buffers[now.buffer];
        for (const line_span &r : now.drawn)
            for (int y = offset + r.first; y < offset + r.first + r.count; ++y)
                target[y] = truth[y] = static_cast<int>(t);
        // Counted after this turn's rows are in and before any copying, so it is exactly the
        // number of rows that have to come from elsewhere.
        int stale = 0, copied = 0;
        for (int y = 0; y < rows; ++y)
            stale += target[y] != truth[y];
        // Takes the drawn spans in the picture's rows and the offset, and returns the rows to copy
        // in the buffer's own. In turn 5, buffer 0 was last drawn in turn 2; turn 4 has since
        // drawn rows 2 and 9, and turn 5 draws 5 and 6 itself, so only 2 and 9 are copied.
        for (const line_span &r : ledger.drawn(now.buffer, now.drawn, offset))
            for (int y = r.first; y < r.first + r.count; ++y, ++copied) {
                // Before anything is on_screen, only the rows never drawn are
                // lacking, and a new buffer has them black already.
                if (on_screen < 0)
                    EXPECT_EQ(truth[y], -1) << y;
                else
                    target[y] = buffers[static_cast<size_t>(on_screen)][y];
            }
        EXPECT_EQ(target, truth);
        // Nothing copied that the buffer had already, but for a new one,
        // which has nothing.
        if (!fresh) {
            // Equal targets alone would also pass if every row were copied each time; this count
            // requires that no row is copied needlessly.
            EXPECT_EQ(copied, stale);
        }
        on_screen = static_cast<int>(now.buffer);
    }
}

TEST(changed_columns, every_changed_pixel_is_in_a_span_and_far_apart_changes_are_apart)
{
    struct case_ {
        const char *name;
        int bytes, width;
        std::vector<int> changed; // columns
        size_t spans;
    };
    // In the row that ends mid-word, 333 pixels of 2 bytes make 666 bytes, two more than a
    // multiple of 8. The change is in the very last byte, which a comparison by whole words alone
    // would not reach.
    const case_ cases[] = {
        {"nothing changed", 4, 960, {}, 0},
        {"the first pixel", 4, 960, {0}, 1},
        {"the last pixel of a row that ends mid-word", 2, 333, {332}, 1},
        {"near each other: one span", 4, 960, {100, 110}, 1},
        {"at both ends: two", 4, 960, {0, 959}, 2},
        {"three far apart, 16-bit", 2, 1920, {5, 900, 1919}, 3},
        {"a stretch", 4, 1920, {400, 401, 402, 403, 404, 405, 406, 407, 408}, 1},
    };
    for (const case_ &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> before(static_cast<size_t>(c.width) * c.bytes, 0x33), now = before;
        // Flips a single bit in the second byte of the pixel, so a comparison that looked only at
        // first bytes would find nothing.
        for (int column : c.changed)
            now[static_cast<size_t>(column) * c.bytes + 1] ^= 0x40;
        std::vector<line_span> spans;
        changed_columns(now.data(), before.data(), c.width, c.bytes, spans);
        EXPECT_EQ(spans.size(), c.spans);
        // The end of the previous span. Each span must start at or after it, which rules out
        // overlaps and wrong order together.
        int end = 0;
        for (const line_span &span : spans) {
            EXPECT_GE(span.first, end) << "left to right, apart";
            EXPECT_GT(span.count, 0);
            end = span.end();
        }
        EXPECT_LE(end, c.width);
        // The spans may cover unchanged pixels too, as when columns 100 and 110 share one; what
        // they may not do is leave out a changed one.
        for (int column : c.changed)
            EXPECT_TRUE(std::any_of(spans.begin(), spans.end(),
                                    [&](const line_span &span) { return column >= span.first && column < span.end(); }))
                << column;
    }
}

TEST(display_window, a_renderer_comes_first_only_when_named_or_needed_for_vsync_and_is_always_left_last)
{
    using kind = presenter_kind;
    const kind every_kind[] = {kind::renderer, kind::x_server, kind::wayland, kind::window_surface};
    for (const bool named : {false, true})
        for (const bool vsync : {false, true}) {
            SCOPED_TRACE(std::string("named ") + (named ? "yes" : "no") + ", vsync " + (vsync ? "yes" : "no"));
            const std::vector<kind> order = presenter_order(named, vsync);
            // Has to stop the test here, since front() and back() of an empty vector are
            // undefined.
            ASSERT_FALSE(order.empty());
            EXPECT_EQ(order.front() == kind::renderer, named || vsync);
            // Whatever the system, something is left to try: a renderer,
            // which SDL makes wherever it has video.
            EXPECT_EQ(order.back(), kind::renderer);
            for (const kind k : every_kind) {
                const auto tries = std::count(order.begin(), order.end(), k);
                // Named or needed for vsync, the renderer stands both first and last, so it is
                // counted twice: the condition adds 1. The other three kinds must appear exactly
                // once in all four combinations.
                EXPECT_EQ(tries, k == kind::renderer ? 1 + (named || vsync) : 1) << static_cast<int>(k);
            }
        }
}

// The crt look through the scaler: the shared look's rows (crt_look.h),
// each pixel repeated across, and sharp where there is no room for it.
TEST(picture_scaler, the_crt_look_is_the_shared_looks_rows_and_sharp_below_1200_rows)
{
    fake_display display(11, 17);
    const pixel_format packing;
    rgb_image picture;
    render_display(display.snapshot, picture);
    for (const pixel_size shown : {pixel_size{1920, 1440}, pixel_size{1600, 1200}}) {
        SCOPED_TRACE(shown.height);
        rgb_image lit;
        light_picture(picture, crt_beams(shown.height), lit);
        // Both widths are whole multiples of 320, 6 and 5 times, so each source column maps to a
        // block of equal pixels and the comparison can be exact, without the tolerance the blended
        // sizes need.
        const int copies = shown.width / 320;
        scaled_target target(shown);
        picture_scaler scaler;
        // Set before the first draw, so that no part of the target was drawn in the default look.
        scaler.set_look(picture_look::crt);
        std::vector<line_span> changed;
        scaler.draw(display.snapshot, shown, packing, target.bytes(), target.pitch(), changed);
        for (int y = 0; y < shown.height; ++y)
            for (int x = 0; x < shown.width; ++x)
                for (int c = 0; c < 3; ++c)
                    ASSERT_EQ(target.channel(x, y, 16 - 8 * c), lit.at(x / copies, y)[c]) << x << ", " << y;

        // A changed row drawn alone gives the picture drawn whole.
        display.memory[6 * 320 + 100] ^= 0x5A;
        display.snapshot.changes.rows[6] = true;
        scaler.draw(display.snapshot, shown, packing, target.bytes(), target.pitch(), changed);
        EXPECT_FALSE(changed.empty());
        scaled_target whole(shown);
        // Needs the look set again, as it belongs to the scaler and not to the display.
        picture_scaler fresh;
        fresh.set_look(picture_look::crt);
        fresh.draw(display.snapshot, shown, packing, whole.bytes(), whole.pitch(), changed);
        EXPECT_TRUE(target.pixels == whole.pixels);
        display.snapshot.changes = {};
        // The altered pixel stays in the display's memory, so the expected picture is rendered
        // anew; otherwise the next size would be compared with the old row 6.
        render_display(display.snapshot, picture);
    }
    // 1080 rows: the sharp picture, pixel for pixel.
    const pixel_size small{1440, 1080};
    scaled_target crt(small), sharp(small);
    std::vector<line_span> changed;
    picture_scaler crt_scaler;
    crt_scaler.set_look(picture_look::crt);
    crt_scaler.draw(display.snapshot, small, packing, crt.bytes(), crt.pitch(), changed);
    picture_scaler().draw(display.snapshot, small, packing, sharp.bytes(), sharp.pitch(), changed);
    EXPECT_TRUE(crt.pixels == sharp.pixels);
}

TEST(keyboard, bios_flags_follow_the_modifier_state)
{
    struct flags_case {
        int modifiers;
        uint8_t flags, flags_2;
    };
    // Either Ctrl or Alt sets its bit in the first byte, but only the left one sets a bit in the
    // second. The last case adds up to 0x04 + 0x08 + 0x02 for the three left keys and 0x40 for
    // Caps Lock, 0x4E, with 0x01 + 0x02 in the second byte.
    const flags_case cases[] = {
        {KMOD_NONE, 0x00, 0x00},
        {KMOD_LCTRL, 0x04, 0x01},
        {KMOD_RCTRL, 0x04, 0x00},
        {KMOD_LALT, 0x08, 0x02},
        {KMOD_RALT, 0x08, 0x00},
        {KMOD_RCTRL | KMOD_RALT, 0x0C, 0x00},
        {KMOD_LSHIFT, 0x02, 0x00},
        {KMOD_RSHIFT, 0x01, 0x00},
        {KMOD_SCROLL | KMOD_NUM | KMOD_CAPS, 0x70, 0x00},
        {KMOD_GUI | KMOD_MODE, 0x00, 0x00},
        {KMOD_LCTRL | KMOD_LALT | KMOD_LSHIFT | KMOD_CAPS, 0x4E, 0x03},
    };
    for (const flags_case &c : cases) {
        const bios_keyboard_flags flags = keyboard_flags_for(static_cast<SDL_Keymod>(c.modifiers));
        EXPECT_EQ(flags.flags, c.flags) << std::hex << c.modifiers;
        EXPECT_EQ(flags.flags_2, c.flags_2) << std::hex << c.modifiers;
    }
}

TEST(keyboard, the_windows_own_keys)
{
    using action = window_key_action;
    struct key_case {
        SDL_Keycode key;
        int modifiers;
        action does;
    };
    const key_case cases[] = {
        {SDLK_F11, KMOD_NONE, action::toggle_fullscreen},   {SDLK_F11, KMOD_CTRL, action::toggle_fullscreen},
        {SDLK_RETURN, KMOD_LALT, action::toggle_fullscreen}, {SDLK_KP_ENTER, KMOD_RALT, action::toggle_fullscreen},
        {SDLK_RETURN, KMOD_NONE, action::none},              {SDLK_RETURN, KMOD_CTRL, action::none},
        {SDLK_F10, KMOD_ALT, action::none},                  {SDLK_a, KMOD_ALT, action::none},
        {SDLK_F12, KMOD_NONE, action::save_picture},         {SDLK_F5, KMOD_LCTRL, action::save_picture},
        {SDLK_F5, KMOD_RCTRL, action::save_picture},         {SDLK_F5, KMOD_NONE, action::none},
        {SDLK_F5, KMOD_ALT, action::none},                   {SDLK_PAUSE, KMOD_NONE, action::toggle_pause},
        {SDLK_SPACE, KMOD_NONE, action::toggle_pause},       {SDLK_RIGHT, KMOD_NONE, action::step},
        {SDLK_PERIOD, KMOD_NONE, action::step},              {SDLK_LEFT, KMOD_NONE, action::none},
    };
    for (const key_case &c : cases) {
        // Everything but the key code and the modifiers is zero, so the action has to follow from
        // those two alone.
        SDL_Keysym key{};
        key.sym = c.key;
        key.mod = static_cast<Uint16>(c.modifiers);
        EXPECT_EQ(window_key_action_for(key), c.does) << SDL_GetKeyName(c.key) << " " << c.modifiers;
    }
}

TEST(vga_timing, frames_come_at_the_vga_rate_without_drift)
{
    // 1007 frames take exactly 14.368 s, which makes one frame 14,268,123.138 ns. Adding up a
    // frame time cut to whole nanoseconds would lose 0.138 ns each time, about 17 ms by frame
    // 123456789, more than a whole frame.
    EXPECT_EQ(vga_frame_start_ns(1007), 14'368'000'000);
    EXPECT_EQ(vga_frame_start_ns(1), 14'268'123);
    EXPECT_EQ(vga_frame_start_centiseconds(1136), 1621);
    EXPECT_EQ(vga_frame_start_centiseconds(2), 3);
    // Milliseconds go to the nearest, not down: frame 1 starts at 14.268 and gives 14, while frame
    // 7 starts at 99.877 and gives 100.
    EXPECT_EQ(vga_frame_start_milliseconds(1), 14);
    EXPECT_EQ(vga_frame_start_milliseconds(7), 100);
    EXPECT_EQ(vga_frame_start_milliseconds(1136), 16209);
    EXPECT_EQ(vga_frame_start_milliseconds(1007), 14368);
    for (int64_t n : {1, 2, 1136, 1137, 70086, 123456789})
        EXPECT_NEAR(double(vga_frame_start_ns(n)), n * 1e9 / vga_frame_rate_hz, 1.0) << n;
}

} // namespace
