// font-tool: builds font.dat from its glyph source, prints a font file back
// as a glyph source, and writes one as a PNG to paint.
//
//     font-tool build SOURCE OUT
//     font-tool dump FONT
//     font-tool export FONT OUT.png
//     font-tool -h | --help | --version
//
// Exit codes: 0 done, 1 a file can't be read or written (or memory ran out),
// 2 bad usage or bad input (a source with a mistake, a file that is no font
// or larger than one may be).
#include <errno.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <exception>
#include <new>
#include <string>
#include <vector>

#include "host/safe_output_file.h"
#include "tools/font-tool/font_file.h"
#include "tools/font-tool/font_png.h"
#include "tools/font-tool/glyph_source_reader.h"
#include "tools/font-tool/glyph_source_writer.h"
#include "tools/font-tool/whole_files.h"
#include "host/command_line.h"
#include "host/shown_text.h"
#include "host/same_file.h"

namespace {

constexpr int file_error_exit_code = 1;
constexpr int bad_input_exit_code = 2;

const char usage[] =
    "Usage: font-tool build SOURCE OUT\n"
    "  or:  font-tool dump FONT\n"
    "  or:  font-tool export FONT OUT\n"
    "Builds the scroller's font.dat from a glyph source, prints a font file back\n"
    "as a glyph source, and writes one as a PNG to paint.\n"
    "\n"
    "  build SOURCE OUT  write the font file OUT from the glyph source SOURCE\n"
    "  dump FONT         print the font file FONT as a glyph source\n"
    "  export FONT OUT   write the font file FONT as the PNG OUT, to paint\n"
    "  -h, --help        this text\n"
    "  --version         the version of font-tool\n"
    "\n"
    "FONT is a font file as build writes it or a paint program saves it, or a\n"
    "PNG that export wrote. OUT may not name the file the command reads.\n"
    "Exit codes: 0 done, 1 a file can't be read or written, 2 bad usage, a source\n"
    "with a mistake, a file that is no font, or one larger than its format allows.\n";

// A read that failed: 1 when the file can't be read, 2 when it is larger
// than its format allows.
int report_read(read_outcome outcome, const std::string &error)
{
    return report_failure(outcome == read_outcome::too_large ? bad_input_exit_code : file_error_exit_code, error);
}

int build(const std::string &source_path, const std::string &out_path)
{
    std::vector<uint8_t> source;
    std::string error;
    if (const read_outcome outcome = read_whole_file(source_path, largest_glyph_source, source, error);
        outcome != read_outcome::read)
        return report_read(outcome, error);

    font_bitmap bitmap;
    source_error mistake;
    if (!read_glyph_source(std::string(source.begin(), source.end()), bitmap, mistake)) {
        // file:line:column, as compilers put it, so editors can jump there.
        fprintf(stderr, "%s:%d:%d: %s\n", shown_text(source_path).c_str(), mistake.line, mistake.column,
                shown_text(mistake.message).c_str());
        return bad_input_exit_code;
    }
    if (!replace_file(out_path, encode_font_file(bitmap), error))
        return report_failure(file_error_exit_code, error);
    return 0;
}

// Reads font.dat as the build writes it, as a paint program saves it, or
// as a PNG. Returns 0, or the exit code after saying what went wrong.
int read_font(const std::string &font_path, font_bitmap &bitmap)
{
    std::vector<uint8_t> bytes;
    std::string error;
    if (const read_outcome outcome =
            read_whole_file(font_path, std::max(largest_font_file, largest_png_font), bytes, error);
        outcome != read_outcome::read)
        return report_read(outcome, error);
    if (!is_png(bytes) && bytes.size() > largest_font_file)
        return report_failure(bad_input_exit_code, font_path + ": larger than the " +
                                                       std::to_string(largest_font_file) +
                                                       " bytes a font file may have");
    const bool decoded =
        is_png(bytes) ? decode_png_font(bytes, bitmap, error) : decode_font_file(bytes, bitmap, error);
    return decoded ? 0 : report_failure(bad_input_exit_code, font_path + ": " + error);
}

int dump(const std::string &font_path)
{
    font_bitmap bitmap;
    if (const int failed = read_font(font_path, bitmap))
        return failed;
    std::string text, error;
    if (!write_glyph_source(bitmap, text, error))
        return report_failure(bad_input_exit_code, font_path + ": " + error);
    if (fwrite(text.data(), 1, text.size(), stdout) != text.size() || fflush(stdout) != 0)
        return report_failure(file_error_exit_code, std::string("can't write standard output: ") + strerror(errno));
    return 0;
}

int export_png(const std::string &font_path, const std::string &out_path)
{
    font_bitmap bitmap;
    if (const int failed = read_font(font_path, bitmap))
        return failed;
    std::vector<uint8_t> png;
    std::string error;
    if (!encode_png_font(bitmap, png, error) || !replace_file(out_path, png, error))
        return report_failure(file_error_exit_code, error);
    return 0;
}

// The commands, each with the arguments it takes after its name.
struct command {
    const char *name;
    const char *arguments;
    size_t count;
    int (*run)(const std::vector<std::string> &words); // words[0] is the name
};
constexpr command commands[] = {
    {"build", "SOURCE OUT", 2, [](const std::vector<std::string> &w) { return build(w[1], w[2]); }},
    {"dump", "FONT", 1, [](const std::vector<std::string> &w) { return dump(w[1]); }},
    {"export", "FONT OUT", 2, [](const std::vector<std::string> &w) { return export_png(w[1], w[2]); }},
};

struct font_tool_options : standard_options {
    const command *chosen = nullptr;
};

bool parse_font_tool_options(int argc, char **argv, font_tool_options &options, std::string &error)
{
    if (!parse_command_line(argc, argv, {}, options, error))
        return false;
    if (options.help || options.version)
        return true;
    const std::vector<std::string> &words = options.operands;
    if (words.empty()) {
        error = "no command: build, dump or export";
        return false;
    }
    for (const command &c : commands) {
        if (words[0] != c.name)
            continue;
        if (words.size() - 1 != c.count) {
            error = std::string("'") + c.name + "' takes " + c.arguments + ", not " +
                    std::to_string(words.size() - 1) + " argument" + (words.size() == 2 ? "" : "s");
            return false;
        }
        options.chosen = &c;
        return true;
    }
    error = "unknown command '" + words[0] + "': build, dump or export";
    return false;
}

int run(const font_tool_options &options)
{
    const std::vector<std::string> &words = options.operands;
    // Writing over what it reads would lose the input to a half-made output
    // whenever the command fails.
    if (words.size() == 3 && same_file(words[1], words[2]))
        return report_failure(bad_input_exit_code, "'" + words[2] + "' names the file that " + words[0] + " reads");
    // An interrupted build or export leaves no partial file behind.
    remove_partial_outputs_on_signals();
    try {
        return options.chosen->run(words);
    } catch (const std::bad_alloc &) {
        return report_failure(file_error_exit_code, "out of memory");
    } catch (const std::exception &failure) {
        return report_failure(file_error_exit_code, failure.what());
    }
}

} // namespace

int main(int argc, char **argv)
{
    return run_host_program({"font-tool", usage}, argc, argv, parse_font_tool_options, run);
}
