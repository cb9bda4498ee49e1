// font-tool: builds font.dat from its glyph source, prints a font file back
// as a glyph source, and writes one as a PNG to paint.
//
//     font-tool build SOURCE OUT
//     font-tool dump FONT
//     font-tool export FONT OUT.png
//     font-tool --help | --version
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
#include "scroller_version.h"

namespace {

constexpr int file_error_exit_code = 1;
constexpr int bad_input_exit_code = 2;

const char usage[] =
    "usage: font-tool build SOURCE OUT   write the font file OUT from the glyph source\n"
    "       font-tool dump FONT          print the font file FONT as a glyph source\n"
    "       font-tool export FONT OUT    write the font file FONT as the PNG OUT, to paint\n"
    "       font-tool --help             this text\n"
    "       font-tool --version          the version of font-tool\n"
    "Exit codes: 0 done, 1 a file can't be read or written, 2 bad usage, a source\n"
    "with a mistake, a file that is no font, or one larger than its format allows.\n";

int report(int exit_code, const std::string &message)
{
    fprintf(stderr, "font-tool: %s\n", message.c_str());
    return exit_code;
}

// A read that failed: 1 when the file can't be read, 2 when it is larger
// than its format allows.
int report_read(read_outcome outcome, const std::string &error)
{
    return report(outcome == read_outcome::too_large ? bad_input_exit_code : file_error_exit_code, error);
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
        fprintf(stderr, "%s:%d:%d: %s\n", source_path.c_str(), mistake.line, mistake.column, mistake.message.c_str());
        return bad_input_exit_code;
    }
    if (!replace_file(out_path, encode_font_file(bitmap), error))
        return report(file_error_exit_code, error);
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
        return report(bad_input_exit_code, font_path + ": larger than the " + std::to_string(largest_font_file) +
                                               " bytes a font file may have");
    const bool decoded =
        is_png(bytes) ? decode_png_font(bytes, bitmap, error) : decode_font_file(bytes, bitmap, error);
    return decoded ? 0 : report(bad_input_exit_code, font_path + ": " + error);
}

int dump(const std::string &font_path)
{
    font_bitmap bitmap;
    if (const int failed = read_font(font_path, bitmap))
        return failed;
    std::string text, error;
    if (!write_glyph_source(bitmap, text, error))
        return report(bad_input_exit_code, font_path + ": " + error);
    if (fwrite(text.data(), 1, text.size(), stdout) != text.size() || fflush(stdout) != 0)
        return report(file_error_exit_code, std::string("can't write standard output: ") + strerror(errno));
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
        return report(file_error_exit_code, error);
    return 0;
}

int run(const std::vector<std::string> &arguments)
{
    if (arguments.size() == 3 && arguments[0] == "build")
        return build(arguments[1], arguments[2]);
    if (arguments.size() == 2 && arguments[0] == "dump")
        return dump(arguments[1]);
    if (arguments.size() == 3 && arguments[0] == "export")
        return export_png(arguments[1], arguments[2]);
    if (arguments.size() == 1 && (arguments[0] == "--help" || arguments[0] == "-h")) {
        fputs(usage, stdout);
        return 0;
    }
    if (arguments.size() == 1 && arguments[0] == "--version") {
        print_version("font-tool");
        return 0;
    }
    fputs(usage, stderr);
    return bad_input_exit_code;
}

} // namespace

int main(int argc, char **argv)
{
    // An interrupted build or export leaves no partial file behind.
    remove_partial_outputs_on_signals();
    try {
        return run(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const std::bad_alloc &) {
        return report(file_error_exit_code, "out of memory");
    } catch (const std::exception &failure) {
        return report(file_error_exit_code, failure.what());
    }
}
