/*
 * Names the frame files and refuses outputs that clash, stopping at the first clash found. The
 * outputs asked for are compared with one another, then with the frames --png will write, and last
 * with the font. The frame check formats names with the same function that names the frames, so
 * the two can't drift apart.
 */
#include "frontends/record/output_names.h"

#include <stdio.h>

#include <filesystem>
#include <vector>

#include "frontends/common/posix_host.h"
#include "host/same_file.h"
#include "shell/font_loader.h"

namespace fs = std::filesystem;

namespace {

// The option is kept beside its path so that an error can say which one to change.
struct named_output {
    const char *option;
    std::string path;
};

// An empty path means the option wasn't given, so it is dropped here and the checks never compare
// it.
std::vector<named_output> outputs_of(const record_options &options)
{
    std::vector<named_output> outputs;
    for (const named_output &output : {named_output{"--png", options.png_directory},
                                       named_output{"--final-png", options.final_png},
                                       named_output{"--gif", options.gif}, named_output{"--webp", options.webp}}) {
        if (!output.path.empty())
            outputs.push_back(output);
    }
    return outputs;
}

// Whether the file is one of the frames --png writes, where that is the
// folder it is in.
bool is_a_frame(const std::string &path, const record_options &options)
{
    if (options.png_directory.empty())
        return false;
    const fs::path output(path);
    const std::string name = output.filename().string();
    // A bare "a.png" has an empty parent path, which means the current folder.
    const fs::path parent = output.parent_path().empty() ? fs::path(".") : output.parent_path();
    // 6 is the length of "frame-", so this finds the end of the number: 11 for "frame-00042.png".
    // At most 18 digits are let through, which keeps stoull below from overflowing and throwing.
    const size_t digits = name.find_first_not_of("0123456789", 6);
    if (!name.starts_with("frame-") || digits == std::string::npos || digits == 6 || digits > 6 + 18)
        return false;
    const uint64_t frame = std::stoull(name.substr(6, digits - 6));
    // Formatting the number again catches other spellings: "frame-042.png" gives 42, whose file is
    // "frame-00042.png", so it is no clash. A frame that --frames leaves out is none either.
    return frame_file_name(frame) == name && options.frames.contains(frame) &&
           same_file(parent, options.png_directory);
}

// A name DOS would open for the font, in the DOS directory, whether or not
// a file stands there yet: a file written there now is read as the font
// next time.
bool takes_the_font_name(const std::string &path, const std::string &dos_folder)
{
    const fs::path output(path);
    const fs::path parent = output.parent_path().empty() ? fs::path(".") : output.parent_path();
    return dos_names_match(output.filename().c_str(), font_file_name) && same_file(parent, dos_folder);
}

} // namespace

std::string frame_file_name(uint64_t frame)
{
    char name[32];
    // Five digits is the least width, not a limit: frame 100000 gives "frame-100000.png". Even a
    // 20-digit number fits in the 32 bytes.
    snprintf(name, sizeof name, "frame-%05llu.png", static_cast<unsigned long long>(frame));
    return name;
}

// dos_directory and options.directory must stand for the same folder: the first is used to look
// the font up, the second to build paths to compare.
bool check_output_names(const record_options &options, int dos_directory, std::string &error)
{
    const std::vector<named_output> outputs = outputs_of(options);
    for (size_t i = 0; i < outputs.size(); ++i) {
        for (size_t j = i + 1; j < outputs.size(); ++j) {
            if (same_file(outputs[i].path, outputs[j].path)) {
                error = std::string(outputs[i].option) + " '" + outputs[i].path + "' and " + outputs[j].option +
                        " '" + outputs[j].path + "' name one file";
                return false;
            }
        }
    }
    for (const named_output &output : outputs) {
        // The first test skips the entry for --png itself, which is the folder and not a file in
        // it.
        if (output.path != options.png_directory && is_a_frame(output.path, options)) {
            error = std::string(output.option) + " '" + output.path + "' names a frame that --png writes";
            return false;
        }
    }
    const std::string dos_folder = options.directory.empty() ? "." : options.directory;
    const std::string font = find_dos_file(dos_directory, font_file_name);
    for (const named_output &output : outputs) {
        // The first test needs a font that was found; the second goes by the name, so it also
        // works when there is none yet.
        if ((!font.empty() && same_file(output.path, (fs::path(dos_folder) / font).string())) ||
            takes_the_font_name(output.path, dos_folder)) {
            error = std::string(output.option) + " '" + output.path + "' names the program's font, " +
                    font_file_name + " in '" + dos_folder + "'";
            return false;
        }
    }
    return true;
}
