/*
 * Turns a font bitmap back into source text in two steps: choose_characters fills a table from
 * palette index to character, then write_glyph_source prints the legend and sends each pixel
 * through that table. The choice comes first because it can fail, and text is assigned only once
 * it has succeeded, so a failure sets error and leaves text as it was.
 */
#include "tools/font-tool/glyph_source_writer.h"

#include <array>

#include "tools/font-tool/glyph_legend.h"

namespace {

// The character for each palette index the glyphs use; 0 for unused ones.
using index_characters = std::array<char, 256>;

// Marks only indexes found in glyph pixels, so one that occurs solely in the bitmap's unused parts
// needs no character.
std::array<bool, 256> indexes_used(const font_bitmap &bitmap)
{
    std::array<bool, 256> used{};
    for (int glyph = 0; glyph < glyph_count(); ++glyph)
        for (int row = 0; row < glyph_size; ++row)
            for (int column = 0; column < glyph_size; ++column)
                used[bitmap[glyph_pixel_offset(glyph, column, row)]] = true;
    return used;
}

std::string legend_line(const std::string &characters, int first_index)
{
    return "legend " + characters + " " + std::to_string(first_index) + "\n";
}

// Standard characters first; other indexes take the characters left over,
// in ASCII order.
bool choose_characters(const font_bitmap &bitmap, index_characters &character_of, std::string &extra_legend,
                       std::string &error)
{
    character_of.fill(0);
    std::array<bool, 128> taken{};
    for (const legend_run &run : standard_legend_runs)
        for (size_t i = 0; i < run.characters.size(); ++i) {
            character_of[run.first_index + i] = run.characters[i];
            taken[static_cast<unsigned char>(run.characters[i])] = true;
        }

    const std::array<bool, 256> used = indexes_used(bitmap);
    // Moves only forward, since a character passed over is taken or unfit for good. It stops at
    // 127, one past '~', which is still inside taken.
    unsigned char spare = '!';
    int named = 0, unnamed = 0;
    for (int index = 0; index < 256; ++index) {
        if (!used[index] || character_of[index] != 0)
            continue;
        while (spare <= '~' && (taken[spare] || !can_stand_for_a_pixel(spare)))
            ++spare;
        if (spare > '~') {
            // Keeps counting so the error can give the full number: with 61 spare characters and
            // 64 such indexes, named ends at 61 and unnamed at 3.
            ++unnamed;
            continue;
        }
        character_of[index] = static_cast<char>(spare);
        taken[spare] = true;
        extra_legend += legend_line(std::string(1, static_cast<char>(spare)), index);
        ++named;
    }
    if (unnamed > 0) {
        error = "the glyphs use " + std::to_string(named + unnamed) +
                " palette indexes besides 0 and 16 to 47, and a source has characters for only " +
                std::to_string(named) + " more";
        return false;
    }
    return true;
}

} // namespace

bool write_glyph_source(const font_bitmap &bitmap, std::string &text, std::string &error)
{
    index_characters character_of;
    std::string extra_legend;
    if (!choose_characters(bitmap, character_of, extra_legend, error))
        return false;

    text = glyph_source_preamble;
    for (const legend_run &run : standard_legend_runs)
        text += legend_line(run.characters, run.first_index);
    text += extra_legend;

    for (int glyph = 0; glyph < glyph_count(); ++glyph) {
        text += std::string("\nglyph '") + character_set[glyph] + "'\n";
        for (int row = 0; row < glyph_size; ++row) {
            // The lookup can't yield 0 here, as choose_characters succeeds only when every index
            // in a glyph has a character.
            for (int column = 0; column < glyph_size; ++column)
                text += character_of[bitmap[glyph_pixel_offset(glyph, column, row)]];
            text += '\n';
        }
    }
    return true;
}
