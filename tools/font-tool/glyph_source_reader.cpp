/*
 * Parses the text form of the font into a bitmap, line by line. read_glyph_source splits the text
 * and sorts lines by how they start: blank and comment lines are skipped, legend lines fill the
 * character table, and a glyph line hands over to read_glyph_rows, which takes the next 16 lines
 * itself. Glyphs must come in character_set order, after the legend. The helpers that report
 * errors share one source_parse, whose next_line is moved on by both the main loop and the row
 * reader; the first failure fills the source_error and ends the parse.
 */
#include "tools/font-tool/glyph_source_reader.h"

#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <vector>

#include "tools/font-tool/glyph_legend.h"

namespace {

struct word {
    std::string text;
    int column;
};

// Lives for one read_glyph_source call. bitmap and error point at the caller's objects and have to
// be set before a helper uses them.
struct source_parse {
    std::vector<std::string> lines;
    size_t next_line = 0; // index into lines
    glyph_legend legend;
    font_bitmap *bitmap;
    source_error *error;
};

// A final newline adds no empty line, so a text ending in one has as many lines as newlines; an
// empty text has none.
std::vector<std::string> split_lines(const std::string &text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        // Tolerate files saved with CR LF line ends.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

bool is_blank_character(char c)
{
    return c == ' ' || c == '\t';
}

bool is_blank(const std::string &line)
{
    for (char c : line)
        if (!is_blank_character(c))
            return false;
    return true;
}

// An indented comment counts, unlike a keyword, which must start in column 1.
bool is_comment(const std::string &line)
{
    const size_t first = line.find_first_not_of(" \t");
    return first != std::string::npos && line[first] == '#';
}

// Whether line starts with keyword as a word of its own.
bool starts_with_keyword(const std::string &line, const char *keyword)
{
    const size_t length = strlen(keyword);
    return line.compare(0, length, keyword) == 0 && (line.size() == length || is_blank_character(line[length]));
}

std::vector<word> split_words(const std::string &line)
{
    std::vector<word> words;
    size_t at = 0;
    while (at < line.size()) {
        if (is_blank_character(line[at])) {
            ++at;
            continue;
        }
        const size_t start = at;
        while (at < line.size() && !is_blank_character(line[at]))
            ++at;
        words.push_back({line.substr(start, at - start), static_cast<int>(start) + 1});
    }
    return words;
}

std::string describe_character(unsigned char c)
{
    if (c == '\t')
        return "a tab";
    if (c >= ' ' && c <= '~')
        return std::string("'") + static_cast<char>(c) + "'";
    char text[16];
    snprintf(text, sizeof text, "byte 0x%02X", c);
    return text;
}

std::string glyph_name(int glyph)
{
    return std::string("glyph '") + character_set[glyph] + "'";
}

// Turns the 0-based line index into a line number counted from 1. Returns false so that a caller
// can report and fail in one return statement.
bool fail(source_parse &parse, size_t line_index, int column, const std::string &message)
{
    parse.error->line = static_cast<int>(line_index) + 1;
    parse.error->column = column;
    parse.error->message = message;
    return false;
}

bool parse_palette_index(const std::string &text, int &index)
{
    // A limit of three digits keeps std::stoi from overflowing. 007 passes as 7, while 999 gets
    // past this test and fails the range test. A sign is not a digit, so -1 is turned down.
    if (text.empty() || text.size() > 3 || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    index = std::stoi(text);
    return index <= 255;
}

// legend CHARACTERS FIRST_INDEX
bool read_legend_line(source_parse &parse, size_t line_index)
{
    const std::vector<word> words = split_words(parse.lines[line_index]);
    if (words.size() != 3)
        return fail(parse, line_index, words.size() > 3 ? words[3].column : 1,
                    "a legend line is: legend CHARACTERS FIRST_INDEX");
    const word &characters = words[1];
    int first_index;
    if (!parse_palette_index(words[2].text, first_index))
        return fail(parse, line_index, words[2].column, "'" + words[2].text + "' is not a palette index (0 to 255)");
    // 16 characters from index 240 end at 255 and pass; from 241 they would end at 256.
    const int last_index = first_index + static_cast<int>(characters.text.size()) - 1;
    if (last_index > 255)
        return fail(parse, line_index, characters.column,
                    std::to_string(characters.text.size()) + " characters from index " +
                        std::to_string(first_index) + " go past index 255");

    for (size_t i = 0; i < characters.text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(characters.text[i]);
        const int column = characters.column + static_cast<int>(i);
        // Has to come before the table is used: it keeps c at 126 or below, inside the 128
        // entries.
        if (!can_stand_for_a_pixel(c))
            return fail(parse, line_index, column,
                        describe_character(c) + " can't stand for a pixel: use printable ASCII other than space");
        // Holds across legend lines too. Two characters may share an index, but one character
        // can't have two.
        if (parse.legend.index_of[c] >= 0)
            return fail(parse, line_index, column,
                        describe_character(c) + " is in the legend already, for index " +
                            std::to_string(parse.legend.index_of[c]));
        parse.legend.index_of[c] = first_index + static_cast<int>(i);
    }
    return true;
}

// glyph 'C'
bool read_glyph_header(source_parse &parse, size_t line_index, int glyph)
{
    const std::string &line = parse.lines[line_index];
    size_t at = strlen("glyph");
    while (at < line.size() && is_blank_character(line[at]))
        ++at;
    // In glyph 'A' the opening quote is at index 6 and the character at 7, reported as column 8.
    // Testing at + 2 against the size first covers the reads of both quotes and of the character.
    const bool well_formed = at + 2 < line.size() && line[at] == '\'' && line[at + 2] == '\'' &&
                             is_blank(line.substr(at + 3));
    if (!well_formed)
        return fail(parse, line_index, static_cast<int>(at) + 1,
                    "a glyph line is: glyph 'C', C being the glyph's character; expected " + glyph_name(glyph));

    const char found = line[at + 1];
    const int column = static_cast<int>(at) + 2;
    if (found == character_set[glyph])
        return true;
    // For a zero byte strchr would find the string's terminator and take it for a character of the
    // set.
    const char *in_set = found != '\0' ? strchr(character_set, found) : nullptr;
    if (in_set == nullptr)
        return fail(parse, line_index, column,
                    describe_character(static_cast<unsigned char>(found)) +
                        " is not in the character set; expected " + glyph_name(glyph));
    // A character from further on in the set means the expected glyph was left out; one from
    // earlier is a repeat or misplaced. With glyph 3 expected, position 5 reports 3 as missing,
    // and position 1 falls through to the last message.
    if (in_set - character_set > glyph)
        return fail(parse, line_index, column,
                    glyph_name(glyph) + " is missing: found " + glyph_name(static_cast<int>(in_set - character_set)) +
                        " where it should be");
    return fail(parse, line_index, column,
                glyph_name(static_cast<int>(in_set - character_set)) + " is given twice or out of order; expected " +
                    glyph_name(glyph));
}

bool read_glyph_rows(source_parse &parse, int glyph)
{
    const std::string rows_only = glyph_name(glyph) + " has only ";
    for (int row = 0; row < glyph_size; ++row) {
        // Lines are taken as rows without looking for comments, so neither a comment nor a blank
        // line can stand between rows, and a row may begin with "#" if the legend has it.
        const size_t line_index = parse.next_line++;
        if (line_index >= parse.lines.size())
            return fail(parse, line_index, 1, "the source ends: " + rows_only + std::to_string(row) + " of 16 rows");
        const std::string &line = parse.lines[line_index];
        // A space can't be a pixel, so such a line is never a row.
        if (line.empty() || starts_with_keyword(line, "glyph"))
            return fail(parse, line_index, 1, rows_only + std::to_string(row) + " of 16 rows");

        // Characters are checked before the length, so a character outside the legend is reported
        // ahead of a wrong length. A row of 12 good characters is reported at column 13, one of 20
        // at column 17.
        const size_t pixels = std::min(line.size(), static_cast<size_t>(glyph_size));
        for (size_t column = 0; column < pixels; ++column) {
            // Unsigned, so that bytes from 0x80 up become 128 or more and miss the table, where a
            // signed char would give a negative index.
            const unsigned char c = static_cast<unsigned char>(line[column]);
            const int index = c < parse.legend.index_of.size() ? parse.legend.index_of[c] : -1;
            if (index < 0)
                return fail(parse, line_index, static_cast<int>(column) + 1,
                            describe_character(c) + " is not in the legend");
            (*parse.bitmap)[glyph_pixel_offset(glyph, static_cast<int>(column), row)] = static_cast<uint8_t>(index);
        }
        if (line.size() != static_cast<size_t>(glyph_size))
            return fail(parse, line_index, static_cast<int>(pixels) + 1,
                        "a row has 16 pixels, this one " + std::to_string(line.size()));
    }
    return true;
}

// A glyph line after the last glyph ends up here as well, since the main loop takes glyph lines
// while glyph is below glyph_count().
std::string what_comes_next(int glyph)
{
    if (glyph == 0)
        return "expected a legend line, a glyph or a # comment";
    if (glyph == glyph_count())
        return "text after " + glyph_name(glyph - 1) + ", the last glyph";
    return "expected " + glyph_name(glyph) + " after the 16 rows of " + glyph_name(glyph - 1);
}

} // namespace

bool read_glyph_source(const std::string &text, font_bitmap &bitmap, source_error &error)
{
    source_parse parse;
    parse.lines = split_lines(text);
    parse.bitmap = &bitmap;
    parse.error = &error;
    // Pixels outside the glyphs keep this 0. After a failure the bitmap holds the pixels read up
    // to that point.
    bitmap.fill(0);

    int glyph = 0;
    while (parse.next_line < parse.lines.size()) {
        const size_t line_index = parse.next_line++;
        const std::string &line = parse.lines[line_index];
        if (is_blank(line) || is_comment(line))
            continue;
        if (starts_with_keyword(line, "legend")) {
            if (glyph > 0)
                return fail(parse, line_index, 1, "legend lines go before the first glyph");
            if (!read_legend_line(parse, line_index))
                return false;
        } else if (starts_with_keyword(line, "glyph") && glyph < glyph_count()) {
            if (!read_glyph_header(parse, line_index, glyph) || !read_glyph_rows(parse, glyph))
                return false;
            ++glyph;
        } else {
            return fail(parse, line_index, 1, what_comes_next(glyph));
        }
    }
    if (glyph < glyph_count())
        return fail(parse, parse.lines.size(), 1,
                    "the source ends before " + glyph_name(glyph) + ": " + std::to_string(glyph) + " of " +
                        std::to_string(glyph_count()) + " glyphs given");
    return true;
}
