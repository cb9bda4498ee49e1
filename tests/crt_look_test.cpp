// The VGA monitor's look against the sharp picture it is made from: the
// sharp colours at each scan line's centre, darker between the lines, wider
// beams for brighter colours, and where there is no room for it, no look.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "frontends/common/crt_look.h"
#include "frontends/common/display_image.h"
#include "tests/support/lit_picture.h"

namespace {

// Heights at 3 rows to a scan line and up: whole multiples, the full
// screens that come between them, and ones whose rows fall unevenly.
constexpr int crt_heights[] = {1200, 1201, 1439, 1440, 1600, 2160, 2999};

// A sharp picture of scan lines, each line one colour of its own.
rgb_image striped_picture(unsigned seed)
{
    std::mt19937 random(seed);
    rgb_image picture{graphics_image_width, vga_scan_lines, {}};
    picture.pixels.resize(static_cast<size_t>(picture.width) * picture.height * 3);
    for (int line = 0; line < picture.height; ++line) {
        const uint8_t colour[3] = {static_cast<uint8_t>(random()), static_cast<uint8_t>(random()),
                                   static_cast<uint8_t>(random())};
        for (int x = 0; x < picture.width; ++x)
            std::copy_n(colour, 3, &picture.pixels[(static_cast<size_t>(line) * picture.width + x) * 3]);
    }
    return picture;
}

rgb_image uniform_picture(uint8_t value)
{
    rgb_image picture{graphics_image_width, vga_scan_lines, {}};
    picture.pixels.assign(static_cast<size_t>(picture.width) * picture.height * 3, value);
    return picture;
}

// The output row that holds a scan line's centre, and the one that holds
// the edge between it and the next.
int centre_row(int line, int rows)
{
    return static_cast<int>((2 * int64_t{line} + 1) * rows / (2 * vga_scan_lines));
}

int edge_row(int line, int rows)
{
    return static_cast<int>((int64_t{line} + 1) * rows / vga_scan_lines);
}

TEST(crt_look, is_drawn_only_with_three_rows_to_a_scan_line)
{
    struct look_case {
        picture_look wanted;
        int rows;
        picture_look drawn;
    };
    const look_case cases[] = {
        {picture_look::crt, 1200, picture_look::crt},   {picture_look::crt, 1199, picture_look::sharp},
        {picture_look::crt, 1080, picture_look::sharp}, {picture_look::crt, 1440, picture_look::crt},
        {picture_look::crt, 0, picture_look::sharp},    {picture_look::sharp, 2160, picture_look::sharp},
    };
    for (const look_case &c : cases)
        EXPECT_EQ(drawn_look(c.wanted, c.rows), c.drawn) << c.rows;
    EXPECT_STREQ(crt_fallback_note(1080).text, "the crt look needs a picture 1200 pixels high or more; at 1080 it is sharp");
}

TEST(crt_look, names)
{
    for (const auto &[name, look] : {std::pair{"sharp", picture_look::sharp}, std::pair{"crt", picture_look::crt}}) {
        picture_look parsed = look == picture_look::crt ? picture_look::sharp : picture_look::crt;
        EXPECT_TRUE(parse_picture_look(name, parsed));
        EXPECT_EQ(parsed, look);
    }
    picture_look untouched = picture_look::sharp;
    for (const char *bad : {"", "CRT", "crt ", "scanlines"})
        EXPECT_FALSE(parse_picture_look(bad, untouched)) << bad;
}

TEST(crt_look, each_scan_line_centre_shows_the_sharp_colour_and_the_gaps_are_darker)
{
    const rgb_image sharp = striped_picture(7);
    for (const int rows : crt_heights) {
        SCOPED_TRACE(rows);
        rgb_image crt;
        light_picture(sharp, crt_beams(rows), crt);
        ASSERT_EQ(crt.width, sharp.width);
        ASSERT_EQ(crt.height, rows);
        for (int line = 0; line < vga_scan_lines; ++line) {
            const int y = centre_row(line, rows);
            ASSERT_TRUE(std::equal(crt.at(0, y), crt.at(0, y) + 3 * crt.width, sharp.at(0, line)))
                << "line " << line << " at row " << y;
        }
        // Between two lines no channel is brighter than the brighter line's,
        // and between two lines of one colour every lit channel is darker.
        const rgb_image grey = uniform_picture(200);
        rgb_image grey_crt;
        light_picture(grey, crt_beams(rows), grey_crt);
        for (int line = 0; line + 1 < vga_scan_lines; ++line) {
            const int y = edge_row(line, rows);
            for (int c = 0; c < 3; ++c) {
                ASSERT_LE(crt.at(0, y)[c], std::max(sharp.at(0, line)[c], sharp.at(0, line + 1)[c]))
                    << "line " << line;
                ASSERT_LT(grey_crt.at(0, y)[c], 200) << "line " << line;
            }
        }
    }
}

TEST(crt_look, no_row_is_brighter_than_its_brighter_line_for_any_two_colours)
{
    // Every pair of tables that meet in a row, at every pair of values: the
    // sum is never more than the larger value (and so never past 255).
    for (const int rows : crt_heights) {
        const crt_beams beams(rows);
        for (int y = 0; y < rows; ++y) {
            const beam_row &row = beams.row(y);
            const uint8_t *upper = beams.table(row.upper.table), *lower = beams.table(row.lower.table);
            for (int a = 0; a < 256; a += 5)
                for (int b = 0; b < 256; b += 5)
                    ASSERT_LE(upper[a] + lower[b], std::max(a, b)) << rows << " row " << y << ": " << a << ", " << b;
        }
    }
}

TEST(crt_look, brighter_colours_draw_wider_lines)
{
    // The share of a colour's light that the rows off the lines' centres
    // keep grows with the colour's brightness.
    for (const int rows : {1200, 1440, 2160}) {
        double previous = 0;
        for (const uint8_t value : {16, 64, 128, 192, 255}) {
            rgb_image crt;
            light_picture(uniform_picture(value), crt_beams(rows), crt);
            double off_centre = 0;
            int counted = 0;
            for (int line = 1; line + 1 < vga_scan_lines; ++line)
                for (int y = centre_row(line, rows) + 1; y < centre_row(line + 1, rows); ++y, ++counted)
                    off_centre += crt.at(0, y)[0];
            const double share = off_centre / (double(value) * counted);
            EXPECT_GT(share, previous) << rows << " rows, value " << int(value);
            EXPECT_LT(share, 0.75) << rows << " rows, value " << int(value);
            previous = share;
        }
    }
}

TEST(crt_look, rows_as_far_from_their_lines_either_way_show_alike)
{
    // 1440 rows: 18 to every 5 scan lines, rows 17 and 18 either side of
    // the edge between lines 4 and 5, and so on outwards: one colour shows
    // the same in each pair. That is what lets a viewer draw each of a
    // frame-buffer row's few different rows once.
    rgb_image crt;
    light_picture(uniform_picture(170), crt_beams(1440), crt);
    for (int i = 0; i < 18; ++i)
        EXPECT_EQ(crt.at(0, 17 - i)[0], crt.at(0, 18 + i)[0]) << i;
    // At the top and the bottom one beam has no line.
    const crt_beams beams(1440);
    EXPECT_EQ(beams.row(0).upper.scan_line, -1);
    EXPECT_EQ(beams.row(0).lower.scan_line, 0);
    EXPECT_EQ(beams.row(1439).lower.scan_line, -1);
    EXPECT_EQ(beams.row(1439).upper.scan_line, 399);
}

} // namespace
