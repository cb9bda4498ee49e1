// font-tool as the build and a font editor run it: a subprocess working on
// files in a directory of its own. ImageMagick stands in for a paint program.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "scroller/message.h"
#include "shell/font_loader.h"
#include "tests/support/child_process.h"
#include "tests/support/files.h"
#include "tests/support/temporary_directory.h"

namespace fs = std::filesystem;
using namespace test_support;

namespace {

// The glyphs in the order the program looks them up, and where it reads them.
const std::string glyph_order = character_set;
// These three come from the program's headers, so a change of layout there moves the tests with
// it. The literal offsets further down, such as 18 + 3 * entry, don't follow and have to be
// changed by hand.
constexpr size_t file_size = font_file_size;
constexpr size_t bitmap_offset = font_bitmap_offset;
constexpr int bitmap_width = font_row_stride;

// Far more than any run of font-tool or ImageMagick here takes.
constexpr auto run_limit = std::chrono::minutes(1);

// Glyphs lie side by side, 16 columns each, in rows of the bitmap's full width. Glyph 1, column 3,
// row 2 is pixel 19, 2, at byte 16 + 3 + 2 * 800 = 1619 of the bitmap. Nothing checks the ranges:
// column 16 would read column 0 of the next glyph.
uint8_t glyph_pixel(const std::string &font, int glyph, int column, int row)
{
    // The cast keeps indexes above 127 from turning negative where char is signed.
    return static_cast<uint8_t>(font[bitmap_offset + 16 * glyph + column + bitmap_width * row]);
}

// A source that builds: every glyph blank but for its number in binary
// along row 0, so no two are alike. Glyph k's header is line 3 + 17k.
std::vector<std::string> small_source()
{
    std::vector<std::string> lines = {"legend . 0", "legend # 16"};
    for (size_t glyph = 0; glyph < glyph_order.size(); ++glyph) {
        lines.push_back(std::string("glyph '") + glyph_order[glyph] + "'");
        const std::string blank_row(16, '.');
        std::string top = blank_row;
        // Six bits tell 64 glyphs apart, enough for 49. The lowest bit is leftmost, so glyph 5
        // starts "#.#..." and glyph 0 is blank.
        for (int bit = 0; bit < 6; ++bit)
            if (glyph >> bit & 1)
                top[bit] = '#';
        lines.push_back(top);
        lines.insert(lines.end(), 15, blank_row);
    }
    return lines;
}

// The last line gets its newline too, and an empty vector gives an empty file, which the "empty"
// case below relies on.
std::string joined(const std::vector<std::string> &lines)
{
    std::string text;
    for (const std::string &line : lines)
        text += line + "\n";
    return text;
}

// GoogleTest makes a new fixture for each test, so each starts in an empty directory and can reuse
// names such as font.dat.
class font_tool : public ::testing::Test {
public:
    // The shell splits the line into words, so arguments that hold spaces, # or parentheses need
    // their own quotes.
    run_result run(const std::string &program, const std::string &arguments)
    {
        return run_shell(program + " " + arguments, directory, run_limit);
    }
    run_result tool(const std::string &arguments) { return run("'" FONT_TOOL "'", arguments); }

    // The committed glyphs, built here.
    std::string build_committed_font()
    {
        // EXPECT and not ASSERT, because an ASSERT can't be used in a function that returns a
        // value. The font also stays behind as font.dat, which the callers name in later commands.
        const run_result built = tool("build '" GLYPH_SOURCE "' font.dat");
        EXPECT_EQ(built.exit_code, 0) << built.standard_error;
        return read_whole(directory / "font.dat");
    }

    // Inputs are listed as well as outputs, so a test that expects nothing new has to name the
    // files it wrote itself.
    std::set<std::string> file_names()
    {
        const std::vector<std::string> names = sorted_file_names(directory);
        return {names.begin(), names.end()};
    }

    // Members are initialised in the order they are declared, so scratch has to stay ahead of
    // directory, which takes its path.
    const temporary_directory scratch{"font-tool-test"};
    const fs::path directory = scratch.path();
};

TEST_F(font_tool, committed_source_round_trips_and_is_what_the_build_ships)
{
    const std::string font = build_committed_font();
    // The committed source is in the form dump writes, so source -> file ->
    // source gives it back byte for byte, and a second build the same file.
    const run_result dumped = tool("dump font.dat");
    ASSERT_EQ(dumped.exit_code, 0) << dumped.standard_error;
    EXPECT_EQ(dumped.standard_output, read_whole(GLYPH_SOURCE));
    write_whole(directory / "again.txt", dumped.standard_output);
    ASSERT_EQ(tool("build again.txt again.dat").exit_code, 0);
    EXPECT_EQ(read_whole(directory / "again.dat"), font);

    // As an editor on another system may save it.
    std::string crlf;
    // The carriage return must not count as a 17th pixel of a row, nor reach the font: the file
    // built from this has to match byte for byte.
    for (char c : dumped.standard_output)
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    write_whole(directory / "crlf.txt", crlf);
    ASSERT_EQ(tool("build crlf.txt crlf.dat").exit_code, 0);
    EXPECT_EQ(read_whole(directory / "crlf.dat"), font);

    EXPECT_EQ(read_whole(BUILT_FONT), font) << "the build's font.dat is not made from the committed glyphs";
}

TEST_F(font_tool, font_file_is_an_800_by_20_targa_of_the_programs_colours)
{
    const std::string font = build_committed_font();
    // An ASSERT, since the checks below index up to the last pixel, which a shorter font wouldn't
    // have.
    ASSERT_EQ(font.size(), file_size);

    struct field {
        const char *name;
        size_t offset;
        std::vector<uint8_t> bytes;
    };
    // Two-byte numbers are stored low byte first: 0x20, 0x03 is 0x0320, or 800, and 0, 1 is 256
    // entries. Widening a DAC value v as v * 4 + v / 16 gives the bytes here: 40 becomes 160 + 2 =
    // 162, and 63 becomes 252 + 3 = 255.
    const field header[] = {
        {"no image ID", 0, {0}},
        {"colour map, uncompressed colour-mapped image", 1, {1, 1}},
        {"colour map of 256 entries from entry 0", 3, {0, 0, 0, 1}},
        {"24-bit colour map entries", 7, {24}},
        {"800 x 20 at origin 0, 0", 8, {0, 0, 0, 0, 0x20, 0x03, 0x14, 0}},
        {"8 bits a pixel, top row first", 16, {8, 0x20}},
        // Blue, green, red of an entry at 18 + 3 * entry; 6-bit DAC values
        // widened, so 63 becomes 255.
        {"entry 0 black", 18, {0, 0, 0}},
        {"entry 1 red 40", 18 + 3 * 1, {0, 0, 162}},
        {"entry 16 dark green", 18 + 3 * 16, {0, 97, 0}},
        {"entry 31 yellow", 18 + 3 * 31, {0, 255, 255}},
        {"entry 32 dark blue", 18 + 3 * 32, {69, 0, 0}},
        {"entry 47 blue", 18 + 3 * 47, {255, 0, 0}},
        {"entry 48, mode 13h's green", 18 + 3 * 48, {0, 255, 0}},
        {"entry 255, mode 13h's black", 18 + 3 * 255, {0, 0, 0}},
    };
    for (const field &f : header) {
        SCOPED_TRACE(f.name);
        // Built from a range and not from a C string, which would end at the first zero byte.
        const std::string expected(f.bytes.begin(), f.bytes.end());
        EXPECT_EQ(font.substr(f.offset, f.bytes.size()), expected);
    }

    // What the program never reads is left 0: rows 16 to 19, columns 784 on.
    for (int row = 0; row < 20; ++row)
        for (int column = 0; column < bitmap_width; ++column)
            if (row >= 16 || column >= 784) {
                // The glyphs take 49 * 16 = 784 of the 800 columns. ASSERT stops at the first
                // stray pixel instead of reporting thousands.
                ASSERT_EQ(font[bitmap_offset + row * bitmap_width + column], 0) << column << ", " << row;
            }

    // The tga: prefix names the format, which the .dat extension doesn't tell ImageMagick.
    const run_result identified = run("identify", "-format '%m %wx%h %[type]' tga:font.dat");
    EXPECT_EQ(identified.exit_code, 0) << identified.standard_error;
    EXPECT_EQ(identified.standard_output, "TGA 800x20 Palette");

    // ImageMagick shows a glyph pixel in the colour its index has on the
    // scroller's screen.
    struct shown_pixel {
        uint8_t index;
        const char *colour;
    };
    // Both colours change if red and blue are swapped: yellow would show as #00FFFF and blue as
    // #FF0000.
    for (const shown_pixel &p : {shown_pixel{31, "#FFFF00"}, shown_pixel{47, "#0000FF"}}) {
        SCOPED_TRACE(static_cast<int>(p.index));
        // The search starts at the bitmap, because bytes of the colour map can have the same value
        // as the index.
        const size_t at = font.find(static_cast<char>(p.index), bitmap_offset);
        ASSERT_NE(at, std::string::npos);
        // The reverse of glyph_pixel's sum: byte 1619 of the bitmap is x = 1619 % 800 = 19, y =
        // 1619 / 800 = 2.
        const size_t x = (at - bitmap_offset) % bitmap_width, y = (at - bitmap_offset) / bitmap_width;
        const run_result pixel = run("convert", "tga:font.dat -crop 1x1+" + std::to_string(x) + "+" +
                                                    std::to_string(y) + " -depth 8 txt:-");
        EXPECT_NE(pixel.standard_output.find(p.colour), std::string::npos) << pixel.standard_output;
    }
}

TEST_F(font_tool, committed_glyphs_are_distinct_spaced_and_in_the_programs_palette)
{
    const std::string font = build_committed_font();
    ASSERT_EQ(font.size(), file_size);
    const int glyphs = static_cast<int>(glyph_order.size());
    // One string of 256 indexes for each glyph, row by row, so that whole glyphs can be compared
    // as strings.
    std::vector<std::string> shapes(glyphs);
    for (int glyph = 0; glyph < glyphs; ++glyph)
        for (int row = 0; row < 16; ++row)
            for (int column = 0; column < 16; ++column) {
                const uint8_t index = glyph_pixel(font, glyph, column, row);
                shapes[glyph] += static_cast<char>(index);
                // The shading runs are 16 to 47; 0 is the background.
                EXPECT_TRUE(index == 0 || (index >= 16 && index <= 47))
                    << "glyph '" << glyph_order[glyph] << "' uses index " << int(index);
            }

    const int space = static_cast<int>(glyph_order.find(' '));
    EXPECT_EQ(shapes[space], std::string(256, '\0')) << "the space is not blank";
    for (int a = 0; a < glyphs; ++a) {
        if (a != space) {
            EXPECT_NE(shapes[a], std::string(256, '\0')) << "glyph '" << glyph_order[a] << "' is blank";
        }
        // Starting at a + 1 compares each pair once and never a glyph with itself.
        for (int b = a + 1; b < glyphs; ++b)
            EXPECT_NE(shapes[a], shapes[b]) << "'" << glyph_order[a] << "' and '" << glyph_order[b] << "'";
    }
    // Set edge to edge in the scroll, letters never touch.
    for (int glyph = 0; glyph < glyphs; ++glyph)
        for (int row = 0; row < 16; ++row)
            EXPECT_EQ(glyph_pixel(font, glyph, 0, row), 0) << "glyph '" << glyph_order[glyph] << "' row " << row;
}

TEST_F(font_tool, bad_sources_are_refused_with_line_and_column_and_nothing_written)
{
    // spoil edits a good source in place; the message expected starts with the line and column,
    // both counted from 1, and follows the file's name.
    struct bad_source {
        const char *name;
        std::function<void(std::vector<std::string> &)> spoil;
        const char *place_and_message;
    };
    const bad_source cases[] = {
        {"unknown character", [](auto &l) { l[3][2] = '?'; }, "4:3: '?' is not in the legend"},
        {"long row", [](auto &l) { l[4] += "."; }, "5:17: a row has 16 pixels, this one 17"},
        {"short row", [](auto &l) { l[4].pop_back(); }, "5:16: a row has 16 pixels, this one 15"},
        {"a row missing", [](auto &l) { l.erase(l.begin() + 5); }, "19:1: glyph 'a' has only 15 of 16 rows"},
        {"a glyph missing", [](auto &l) { l.erase(l.begin() + 19, l.begin() + 36); },
         "20:8: glyph 'b' is missing"},
        {"a glyph twice", [](auto &l) { l[36] = "glyph 'a'"; }, "37:8: glyph 'a' is given twice or out of order"},
        {"not in the character set", [](auto &l) { l[19] = "glyph 'B'"; }, "20:8: 'B' is not in the character set"},
        {"bad glyph line", [](auto &l) { l[19] = "glyph b"; }, "20:7: a glyph line is: glyph 'C'"},
        {"ends early", [](auto &l) { l.resize(2 + 17 * 5); }, "88:1: the source ends before glyph 'f': 5 of 49"},
        {"text after the last glyph", [](auto &l) { l.push_back("................"); },
         "836:1: text after glyph 'O', the last glyph"},
        {"index out of range", [](auto &l) { l[0] = "legend . 256"; }, "1:10: '256' is not a palette index"},
        {"run past 255", [](auto &l) { l[1] = "legend #- 255"; }, "2:8: 2 characters from index 255 go past"},
        {"character twice in the legend", [](auto &l) { l[1] = "legend #. 16"; },
         "2:9: '.' is in the legend already, for index 0"},
        {"legend after a glyph", [](auto &l) { l.insert(l.begin() + 19, "legend x 1"); },
         "20:1: legend lines go before the first glyph"},
        {"empty", [](auto &l) { l.clear(); }, "1:1: the source ends before glyph 'a'"},
    };

    // The unspoiled source has to build, or the refusals below could come from something other
    // than the spoiled line. Its font is also the old output that a refused build must leave
    // alone.
    write_whole(directory / "good.txt", joined(small_source()));
    ASSERT_EQ(tool("build good.txt good.dat").exit_code, 0);
    const std::string good_font = read_whole(directory / "good.dat");
    ASSERT_EQ(good_font.size(), file_size);

    for (const bad_source &c : cases) {
        SCOPED_TRACE(c.name);
        // A new copy for each case, so that one fault never carries over to the next.
        std::vector<std::string> lines = small_source();
        c.spoil(lines);
        write_whole(directory / "bad.txt", joined(lines));

        // Neither a new file nor a half-written one, and an old one kept.
        for (const char *out : {"new.dat", "good.dat"}) {
            const run_result result = tool(std::string("build bad.txt ") + out);
            EXPECT_EQ(result.exit_code, 2);
            EXPECT_NE(result.standard_error.find(std::string("bad.txt:") + c.place_and_message), std::string::npos)
                << result.standard_error;
            // The exact set also catches a temporary file left behind under another name.
            EXPECT_EQ(file_names(), (std::set<std::string>{"bad.txt", "good.dat", "good.txt"}));
            EXPECT_EQ(read_whole(directory / "good.dat"), good_font);
        }
    }
}

TEST_F(font_tool, dump_takes_a_font_back_as_a_paint_program_saves_it)
{
    build_committed_font();
    const std::string source = read_whole(GLYPH_SOURCE);
    // The output name has to come last, as the loop takes it from after the last space. The
    // true-colour copy has no indexes, so dump must find them by colour: entries 0 and 255 are
    // both black, and the background must come back as 0.
    const char *resaved[] = {
        "tga:font.dat copy.tga",
        "tga:font.dat -compress RLE run-length.tga",
        "tga:font.dat -type truecolor -compress RLE true-colour.tga",
    };
    for (const char *conversion : resaved) {
        SCOPED_TRACE(conversion);
        ASSERT_EQ(run("convert", conversion).exit_code, 0);
        const std::string saved = std::string(conversion).substr(std::string(conversion).rfind(' ') + 1);
        const run_result dumped = tool("dump " + saved);
        EXPECT_EQ(dumped.exit_code, 0) << dumped.standard_error;
        EXPECT_EQ(dumped.standard_output, source);
    }

    // A pixel painted in a colour the program doesn't have.
    ASSERT_EQ(run("convert", "tga:font.dat -fill '#FF0000' -draw 'point 19,2' painted.tga").exit_code, 0);
    // Pixel 19, 2 is in the second glyph, as 19 = 16 + 3, which gives the glyph, column and row
    // the message must name.
    const run_result painted = tool("dump painted.tga");
    EXPECT_EQ(painted.exit_code, 2);
    EXPECT_NE(painted.standard_error.find("19, 2 (glyph 'b', column 3, row 2) is #FF0000"), std::string::npos)
        << painted.standard_error;
}

TEST_F(font_tool, a_colour_map_of_part_of_the_palette_maps_to_its_last_entry_and_no_further)
{
    // The font's pixels behind a colour map of entries 16 to 30, the program's
    // but for 30, which shows what the program shows as 47: index 30 comes
    // back as 47, and 0 below the map and 31 to 47 past its end as they stand.
    // The glyphs use 30 and 31.
    const std::string font = build_committed_font();
    // First entry 16, then a count of 15, for entries 16 to 30. As a list of bytes the string
    // keeps its zeros, where a literal would end at the first one.
    const std::string header = {0, 1, 1, 16, 0, 15, 0, 24, 0, 0, 0, 0, 0x20, 0x03, 0x14, 0, 8, 0x20};
    std::string colour_map;
    for (int entry = 16; entry < 31; ++entry)
        colour_map += font.substr(18 + 3 * (entry == 30 ? 47 : entry), 3);
    // The expected font has its full colour map; just the pixels of index 30 (0x1E) become 47
    // (0x2F). The replacement starts at the bitmap so that colour bytes of the same value stay.
    std::string expected = font;
    std::replace(expected.begin() + bitmap_offset, expected.end(), '\x1E', '\x2F');
    // The map takes 15 * 3 = 45 bytes, so the pixels start at byte 63 and dump has to work that
    // out from the header.
    write_whole(directory / "part.tga", header + colour_map + font.substr(bitmap_offset));
    write_whole(directory / "expected.dat", expected);

    const run_result dumped = tool("dump part.tga");
    ASSERT_EQ(dumped.exit_code, 0) << dumped.standard_error;
    EXPECT_EQ(dumped.standard_output, tool("dump expected.dat").standard_output);
}

TEST_F(font_tool, dump_takes_any_file_of_the_fonts_size)
{
    // Any header, and glyph pixels of the standard legend's indexes and 61
    // others: as many as the printable characters it leaves can name.
    std::string raw(file_size, 'x');
    // Every third byte steps through the 33 standard indexes; the others take values from 100 to
    // 160. Byte 786 gets 15 + 262 % 33 = 46, and byte 787 gets 787 * 7 % 61 + 100 = 119. As 7 and
    // 61 have no common factor, no value is skipped.
    for (size_t at = bitmap_offset; at < file_size; ++at) {
        const size_t standard = at / 3 % 33; // 0, then 16 to 47
        raw[at] = static_cast<char>(at % 3 == 0 ? (standard == 0 ? 0 : 15 + standard) : (at * 7 % 61) + 100);
    }
    write_whole(directory / "raw.dat", raw);
    const run_result dumped = tool("dump raw.dat");
    ASSERT_EQ(dumped.exit_code, 0) << dumped.standard_error;
    write_whole(directory / "raw.txt", dumped.standard_output);
    ASSERT_EQ(tool("build raw.txt rebuilt.dat").exit_code, 0);
    // The glyph pixels alone are compared, since build writes its own header and zeros outside the
    // glyphs, where raw has other bytes.
    const std::string rebuilt = read_whole(directory / "rebuilt.dat");
    for (int glyph = 0; glyph < static_cast<int>(glyph_order.size()); ++glyph)
        for (int row = 0; row < 16; ++row)
            for (int column = 0; column < 16; ++column)
                ASSERT_EQ(glyph_pixel(rebuilt, glyph, column, row), glyph_pixel(raw, glyph, column, row))
                    << "glyph '" << glyph_order[glyph] << "' column " << column << " row " << row;

    struct refused {
        const char *name;
        std::string bytes;
        std::string message;
    };
    // Index 1 is neither in the standard legend nor among the 61 others, and the index it
    // overwrites still occurs elsewhere, so the count rises to 62.
    std::string too_many_indexes = raw;
    too_many_indexes[bitmap_offset + 5] = '\x01';
    const refused cases[] = {
        {"62 indexes outside the legend", too_many_indexes,
         "the glyphs use 62 palette indexes besides 0 and 16 to 47, and a source has characters for only 61 more"},
        {"a byte short", raw.substr(1),
         "nor a file of " + std::to_string(file_size) + " bytes (it has " + std::to_string(file_size - 1) + ")"},
        {"a byte long", raw + "x", "(it has " + std::to_string(file_size + 1) + ")"},
    };
    for (const refused &c : cases) {
        SCOPED_TRACE(c.name);
        write_whole(directory / "bad.dat", c.bytes);
        const run_result result = tool("dump bad.dat");
        EXPECT_EQ(result.exit_code, 2);
        // A refusal must come before any of the source is printed, or a redirected dump would
        // leave part of one.
        EXPECT_EQ(result.standard_output, "");
        EXPECT_NE(result.standard_error.find(c.message), std::string::npos) << result.standard_error;
    }
}

TEST_F(font_tool, usage_and_file_errors)
{
    struct call {
        const char *arguments;
        int exit_code;
        const char *message;
    };
    // Exit code 2 is for a command line the tool can't accept, 1 for a file it can't open or
    // write.
    const call cases[] = {
        {"", 2, "font-tool: no command: build, dump or export\nTry 'font-tool --help'.\n"},
        {"build only-one", 2, "font-tool: 'build' takes SOURCE OUT, not 1 argument\nTry 'font-tool --help'.\n"},
        {"dump a b", 2, "'dump' takes FONT, not 2 arguments\n"},
        {"paint x", 2, "font-tool: unknown command 'paint': build, dump or export\n"},
        {"--paint", 2, "font-tool: unknown option '--paint'\nTry 'font-tool --help'.\n"},
        {"build missing.txt out.dat", 1, "font-tool: can't open missing.txt"},
        {"dump missing.dat", 1, "font-tool: can't open missing.dat"},
        {"build '" GLYPH_SOURCE "' no-such-directory/font.dat", 1,
         "can't write no-such-directory/font.dat: No such file or directory"},
        {"build '" GLYPH_SOURCE "' a-directory", 1, "can't write a-directory: it exists and is not a regular file"},
    };
    // Made before the loop, so that the last case finds a directory where its output should go.
    fs::create_directory(directory / "a-directory");
    for (const call &c : cases) {
        SCOPED_TRACE(c.arguments);
        const run_result result = tool(c.arguments);
        EXPECT_EQ(result.exit_code, c.exit_code);
        EXPECT_NE(result.standard_error.find(c.message), std::string::npos) << result.standard_error;
    }
    // Neither out.dat nor a temporary file may remain from the failed builds.
    EXPECT_EQ(file_names(), std::set<std::string>{"a-directory"});
}

} // namespace
