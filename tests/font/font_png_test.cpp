// font-tool and PNG: export to paint, and dump what a paint program saved,
// with PNGs built byte by byte where the fault needs a file no paint program
// writes. ImageMagick stands in for the paint program.
#include <gtest/gtest.h>
#include <zlib.h>

#include <stdint.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "shell/font_loader.h"
#include "tests/support/child_process.h"
#include "tests/support/files.h"
#include "tests/support/temporary_directory.h"

namespace fs = std::filesystem;
using namespace test_support;

namespace {

// The font file's Targa colour map, blue, green, red, after its 18-byte header.
constexpr size_t colour_map_offset = 18;
constexpr size_t bitmap_offset = font_bitmap_offset;
constexpr uint32_t width = font_row_stride, height = font_bitmap_rows;

// Far more than any run of font-tool or ImageMagick here takes.
constexpr auto run_limit = std::chrono::minutes(1);

std::string big_endian(uint32_t value)
{
    return {static_cast<char>(value >> 24), static_cast<char>(value >> 16), static_cast<char>(value >> 8),
            static_cast<char>(value)};
}

std::string chunk(const std::string &type, const std::string &data)
{
    const std::string typed = type + data;
    const uLong crc = crc32(0, reinterpret_cast<const Bytef *>(typed.data()), static_cast<uInt>(typed.size()));
    return big_endian(static_cast<uint32_t>(data.size())) + typed + big_endian(static_cast<uint32_t>(crc));
}

std::string deflated(const std::string &bytes)
{
    uLongf size = compressBound(bytes.size());
    std::string out(size, '\0');
    compress2(reinterpret_cast<Bytef *>(out.data()), &size, reinterpret_cast<const Bytef *>(bytes.data()),
              bytes.size(), 9);
    out.resize(size);
    return out;
}

const std::string signature = "\x89PNG\r\n\x1a\n";

// An 8-bit PNG of the given header, `raw` the rows with their filter bytes,
// `before_data` any chunks between the header and the pixels.
std::string png_file(uint32_t w, uint32_t h, uint8_t colour_type, const std::string &before_data,
                     const std::string &raw)
{
    const std::string header = big_endian(w) + big_endian(h) + std::string{8, static_cast<char>(colour_type), 0, 0, 0};
    return signature + chunk("IHDR", header) + before_data + chunk("IDAT", deflated(raw)) + chunk("IEND", "");
}

// The font file's bitmap as an indexed PNG, the palette put in another order:
// index i of the program is entry `place(i)` of the PNG.
std::string shuffled_png(const std::string &font, const std::function<uint8_t(uint8_t)> &place)
{
    std::string palette(256 * 3, '\0');
    for (int i = 0; i < 256; ++i)
        for (int c = 0; c < 3; ++c)
            palette[place(static_cast<uint8_t>(i)) * 3 + c] = font[colour_map_offset + i * 3 + 2 - c];
    std::string raw;
    for (uint32_t row = 0; row < height; ++row) {
        raw += '\0'; // no filter
        for (uint32_t column = 0; column < width; ++column)
            raw += static_cast<char>(place(static_cast<uint8_t>(font[bitmap_offset + row * width + column])));
    }
    return png_file(width, height, 3, chunk("PLTE", palette), raw);
}

class font_png : public ::testing::Test {
public:
    run_result run(const std::string &line) { return run_shell(line, directory, run_limit); }
    run_result tool(const std::string &arguments) { return run("'" FONT_TOOL "' " + arguments); }

    const temporary_directory scratch{"font-png-test"};
    const fs::path directory = scratch.path();
    const std::string font = read_whole(BUILT_FONT);
    const std::string source = read_whole(GLYPH_SOURCE);
};

TEST_F(font_png, export_then_dump_then_build_gives_back_the_font)
{
    write_whole(directory / "font.dat", font);
    const run_result exported = tool("export font.dat font.png");
    ASSERT_EQ(exported.exit_code, 0) << exported.standard_error;
    const std::string png = read_whole(directory / "font.png");
    // 800 x 20, 8-bit indexed, and its palette the program's 256 colours in
    // their order, the first chunk after the header.
    ASSERT_GT(png.size(), 33u + 12 + 768);
    EXPECT_EQ(png.substr(0, 33), signature + chunk("IHDR", big_endian(width) + big_endian(height) +
                                                                std::string{8, 3, 0, 0, 0}));
    std::string program_colours;
    for (int i = 0; i < 256; ++i)
        for (int c = 2; c >= 0; --c)
            program_colours += font[colour_map_offset + i * 3 + c];
    EXPECT_EQ(png.substr(33, 8 + 768), big_endian(768) + "PLTE" + program_colours);

    const run_result dumped = tool("dump font.png");
    ASSERT_EQ(dumped.exit_code, 0) << dumped.standard_error;
    EXPECT_EQ(dumped.standard_output, source);
    write_whole(directory / "again.txt", dumped.standard_output);
    ASSERT_EQ(tool("build again.txt again.dat").exit_code, 0);
    EXPECT_EQ(read_whole(directory / "again.dat"), font);

    // Exporting a PNG font gives the same PNG.
    ASSERT_EQ(tool("export font.png again.png").exit_code, 0);
    EXPECT_EQ(read_whole(directory / "again.png"), png);
}

TEST_F(font_png, dump_takes_the_png_back_as_a_paint_program_saves_it)
{
    write_whole(directory / "font.dat", font);
    ASSERT_EQ(tool("export font.dat font.png").exit_code, 0);
    const char *resaved[] = {
        "font.png PNG8:indexed.png",        // a palette of its own choosing
        "font.png PNG24:rgb.png",
        "font.png PNG32:rgba.png",
        "font.png PNG48:deep.png",
        "font.png -interlace PNG interlaced.png",
    };
    for (const char *conversion : resaved) {
        SCOPED_TRACE(conversion);
        ASSERT_EQ(run(std::string("convert ") + conversion).exit_code, 0);
        const std::string saved = std::string(conversion).substr(std::string(conversion).rfind(':') + 1);
        const std::string name = saved.substr(saved.rfind(' ') + 1);
        const run_result dumped = tool("dump " + name);
        EXPECT_EQ(dumped.exit_code, 0) << dumped.standard_error;
        EXPECT_EQ(dumped.standard_output, source);
    }
}

TEST_F(font_png, a_shuffled_palette_maps_back_to_the_programs_indexes)
{
    // Every index the glyphs use lands on an entry the program shows in
    // another colour, so an index taken as it stands would be wrong.
    write_whole(directory / "shuffled.png", shuffled_png(font, [](uint8_t i) { return uint8_t(i * 101 + 57); }));
    const run_result dumped = tool("dump shuffled.png");
    ASSERT_EQ(dumped.exit_code, 0) << dumped.standard_error;
    EXPECT_EQ(dumped.standard_output, source);
}

TEST_F(font_png, a_short_palette_maps_to_its_last_entry_and_no_further)
{
    // 31 entries, the program's but for the last, which shows what the
    // program shows as 47: index 30 comes back as 47, and 31 to 47, past the
    // palette's end, as they stand. The glyphs use 30 and 31.
    std::string palette;
    for (int entry = 0; entry < 31; ++entry)
        for (int c = 0; c < 3; ++c)
            palette += font[colour_map_offset + (entry == 30 ? 47 : entry) * 3 + 2 - c];
    std::string raw, expected = font;
    for (uint32_t row = 0; row < height; ++row) {
        raw += '\0'; // no filter
        raw += font.substr(bitmap_offset + row * width, width);
    }
    std::replace(expected.begin() + bitmap_offset, expected.end(), '\x1E', '\x2F');
    write_whole(directory / "short.png", png_file(width, height, 3, chunk("PLTE", palette), raw));
    write_whole(directory / "expected.dat", expected);

    const run_result dumped = tool("dump short.png");
    ASSERT_EQ(dumped.exit_code, 0) << dumped.standard_error;
    EXPECT_EQ(dumped.standard_output, tool("dump expected.dat").standard_output);
}

TEST_F(font_png, a_colour_the_program_does_not_have_is_refused_with_its_place)
{
    write_whole(directory / "font.dat", font);
    ASSERT_EQ(tool("export font.dat font.png").exit_code, 0);
    for (const char *format : {"PNG8", "PNG24"}) {
        SCOPED_TRACE(format);
        ASSERT_EQ(run(std::string("convert font.png -fill '#FF0000' -draw 'point 19,2' ") + format + ":painted.png")
                      .exit_code,
                  0);
        const run_result painted = tool("dump painted.png");
        EXPECT_EQ(painted.exit_code, 2);
        EXPECT_EQ(painted.standard_output, "");
        EXPECT_NE(painted.standard_error.find("19, 2 (glyph 'b', column 3, row 2) is #FF0000"), std::string::npos)
            << painted.standard_error;
    }
}

// The header of an 800 x 20 indexed PNG, then a chunk of the given type that
// declares `length` bytes of data and holds 100.
std::string chunk_past_the_end(const char *type, uint32_t length)
{
    const std::string header = big_endian(width) + big_endian(height) + std::string{8, 3, 0, 0, 0};
    return signature + chunk("IHDR", header) + big_endian(length) + type + std::string(100, 'x');
}

// The PNG, one IDAT chunk, with `surplus` bytes of zeros in its IDAT stream
// after the pixels (one run of up to 64 MiB, repeated): about 1 byte of file
// for each 1,000 of them. The run is deflated once, after a full flush, so
// that it stands alone and repeats.
std::string png_with_zeros_after_the_pixels(const std::string &png, uint64_t surplus)
{
    const size_t idat = png.find("IDAT") - 4;
    const auto byte = [&](size_t at) { return uint32_t{static_cast<uint8_t>(png[at])}; };
    const uint32_t idat_length = byte(idat) << 24 | byte(idat + 1) << 16 | byte(idat + 2) << 8 | byte(idat + 3);
    std::string pixels(64 << 20, '\0');
    uLongf size = pixels.size();
    if (uncompress(reinterpret_cast<Bytef *>(pixels.data()), &size,
                   reinterpret_cast<const Bytef *>(png.data() + idat + 8), idat_length) != Z_OK)
        return {};
    pixels.resize(size);

    z_stream z{};
    deflateInit(&z, 9);
    std::string stream;
    const auto deflate_more = [&](const std::string &in, int flush) {
        z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(in.data()));
        z.avail_in = static_cast<uInt>(in.size());
        do {
            char out[1 << 16];
            z.next_out = reinterpret_cast<Bytef *>(out);
            z.avail_out = sizeof out;
            deflate(&z, flush);
            stream.append(out, sizeof out - z.avail_out);
        } while (z.avail_out == 0);
    };
    deflate_more(pixels, Z_FULL_FLUSH);
    const size_t pixels_end = stream.size();
    const std::string zeros(std::min<uint64_t>(surplus, 64 << 20), '\0');
    deflate_more(zeros, Z_FULL_FLUSH);
    const std::string repeated = stream.substr(pixels_end);
    stream.resize(pixels_end);
    uLong adler = adler32(1, reinterpret_cast<const Bytef *>(pixels.data()), static_cast<uInt>(pixels.size()));
    const uLong adler_of_zeros = adler32(1, reinterpret_cast<const Bytef *>(zeros.data()), zeros.size());
    for (uint64_t done = 0; done < surplus; done += zeros.size()) {
        stream += repeated;
        adler = adler32_combine(adler, adler_of_zeros, static_cast<z_off_t>(zeros.size()));
    }
    deflate_more("", Z_FINISH);
    deflateEnd(&z);
    stream.resize(stream.size() - 4); // the checksum of what deflate saw
    stream += big_endian(static_cast<uint32_t>(adler));

    std::string idats;
    for (size_t at = 0; at < stream.size(); at += 1 << 20)
        idats += chunk("IDAT", stream.substr(at, 1 << 20));
    return png.substr(0, idat) + idats + png.substr(idat + 12 + idat_length);
}

TEST_F(font_png, truncated_and_oversized_pngs_are_refused_in_bounded_time_and_memory)
{
    write_whole(directory / "font.dat", font);
    ASSERT_EQ(tool("export font.dat font.png").exit_code, 0);
    const std::string png = read_whole(directory / "font.png");
    const std::string header_rows = std::string(width * height + height, '\0');
    const std::string one_idat = shuffled_png(font, [](uint8_t i) { return i; });

    struct refused {
        const char *name;
        std::string bytes;
        std::string message;
    };
    const std::vector<refused> cases = [&] {
        std::vector<refused> cases = {
            {"cut inside the header", png.substr(0, 20), "a PNG that ends inside its header"},
            {"cut inside the pixels", png.substr(0, png.size() / 2), "a PNG that ends inside its IDAT chunk"},
            {"cut inside the end chunk", png.substr(0, png.size() - 1), "a PNG that ends inside its IEND chunk"},
            {"cut before the end chunk", png.substr(0, png.size() - 12), "ends before its last chunk"},
            {"a chunk one byte longer than the file holds",
             png.substr(0, 33) + big_endian(1) + "tEXt" + std::string(4, '\0'),
             "a PNG that ends inside its tEXt chunk, at byte 33"},
            {"a chunk past the format's bound", chunk_past_the_end("tEXt", 0xFFFFFFFF),
             "a PNG that ends inside its tEXt chunk, at byte 33"},
            {"a chunk past the end that is no chunk type", chunk_past_the_end("\x01\x02\x03\x04", 1000),
             "a PNG that ends inside a chunk, at byte 33"},
            {"a bad checksum", png.substr(0, 29) + "\xFF\xFF\xFF\xFF" + png.substr(33), "CRC"},
            {"a column too many", png_file(width + 1, height, 3, "", header_rows), "a PNG of 801 x 20 pixels"},
            // 100 MB of pixels that deflate to some 100 KB.
            {"a vast picture in a small file", png_file(65535, 65535, 0, "", std::string(100 << 20, '\0')),
             "a PNG of 65535 x 65535 pixels, not 800 x 20"},
            // Room for a large colour profile, but not for this.
            {"a file of 5 MiB", png.substr(0, 33) + chunk("prVt", std::string(5 << 20, 'x')) + png.substr(33),
             "bad.png: larger than the"},
            {"not a PNG, and larger than any Targa font", std::string(400000, 'x'), "bytes a font file may have"},
            // 4 GiB in 4 MB, which libpng would inflate to the end.
            {"4 GiB of zeros after the pixels", png_with_zeros_after_the_pixels(one_idat, uint64_t{4} << 30),
             "a PNG whose image data goes on past its 800 x 20 pixels"},
            {"one byte after the pixels", png_with_zeros_after_the_pixels(one_idat, 1),
             "a PNG whose image data goes on past its 800 x 20 pixels"},
        };
        // 141 bytes that claim 2 GiB: libpng would set that much aside for
        // any of these before it found the file short.
        for (const char *type : {"tEXt", "zTXt", "iTXt", "sPLT", "pCAL", "sCAL", "iCCP", "prVt", "IDAT"})
            cases.push_back({type, chunk_past_the_end(type, 0x7FFFFFFF),
                             std::string("a PNG that ends inside its ") + type + " chunk, at byte 33"});
        return cases;
    }();
    // Measured with no limit set, so that what a fault would take shows.
    for (const refused &c : cases) {
        SCOPED_TRACE(c.name);
        write_whole(directory / "bad.png", c.bytes);
        const run_result result =
            run_to_end({.argv = {FONT_TOOL, "dump", "bad.png"}, .directory = directory, .measured = true}, run_limit);
        EXPECT_EQ(result.exit_code, 2);
        EXPECT_EQ(result.standard_output, "");
        EXPECT_NE(result.standard_error.find(c.message), std::string::npos) << result.standard_error;
        ASSERT_TRUE(result.usage);
        EXPECT_LT(result.usage->wall_time, std::chrono::seconds(1));
        EXPECT_LT(result.usage->peak_memory_kib, 50 << 10);
    }
}

TEST_F(font_png, export_usage_and_file_errors)
{
    write_whole(directory / "font.dat", font);
    struct call {
        const char *arguments;
        int exit_code;
        const char *message;
    };
    const call cases[] = {
        {"export font.dat", 2, "font-tool: 'export' takes FONT OUT, not 1 argument\nTry 'font-tool --help'.\n"},
        {"export font.dat a.png b.png", 2, "'export' takes FONT OUT, not 3 arguments\n"},
        {"export missing.dat out.png", 1, "can't open missing.dat"},
        {"export font.dat no-such-directory/out.png", 1, "no-such-directory"},
    };
    for (const call &c : cases) {
        SCOPED_TRACE(c.arguments);
        const run_result result = tool(c.arguments);
        EXPECT_EQ(result.exit_code, c.exit_code);
        EXPECT_NE(result.standard_error.find(c.message), std::string::npos) << result.standard_error;
    }
    write_whole(directory / "not-a-font.dat", "short");
    const run_result refused = tool("export not-a-font.dat out.png");
    EXPECT_EQ(refused.exit_code, 2);
    EXPECT_EQ(sorted_file_names(directory), (std::vector<std::string>{"font.dat", "not-a-font.dat"}));
}

} // namespace
