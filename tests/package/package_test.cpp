// The release files as users get them: the Debian package's fields, file
// list and lintian's verdict on it and on the source package; its programs
// run from an extracted tree; its menu entry, software centre entry and man
// pages checked by Debian's tools; the DOS archive's names and texts, and
// its program run in DOSBox, as the FreeDOS package's is from its folder;
// every zip's and the source tarball's entry times and modes.
#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "loader/dos/machine_checks.h"
#include "tests/dos/dosbox_session.h"
#include "tests/support/child_process.h"
#include "tests/support/files.h"
#include "tests/support/png_picture.h"
#include "tests/support/temporary_directory.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace test_support;

namespace {

// Runs packaging tools, and the packaged programs themselves, over the finished release files and
// compares their output, modes and bytes with what the build names in its constants. A test finds
// its input through release_file or a constant path, unpacks it into a temporary directory where
// it needs the contents, and judges the run_result of the commands it started. The three fixtures
// skip in SetUp when a tool or the build's archive is missing, so a failure means that the release
// itself or a command run on it went wrong. The icon sizes and man pages listed here feed both the
// package's expected file list and the later tests that open those files.
const int icon_sizes[] = {16, 32, 48, 64, 128, 256};

struct man_page {
    // Also the file's name under usr/bin, which the man page test runs with --help.
    const char *program;
    const char *path; // in the package
};
// The paths have no leading "./": the file list test adds it to match dpkg-deb's listing, and the
// man page test joins them to the extracted tree as they are. A page added here is both expected
// in the package and compared with its program's --help.
const man_page man_pages[] = {
    {"scroller", "usr/share/man/man6/scroller.6.gz"},
    {"scroller-record", "usr/share/man/man1/scroller-record.1.gz"},
    {"font-tool", "usr/share/man/man1/font-tool.1.gz"},
};

// The release folder's file of this version that ends in `suffix`.
fs::path release_file(const std::string &suffix)
{
    // With version 1.0 and suffix ".deb", scroller_1.0_amd64.deb matches, whatever architecture
    // stands between the two. If several names match, the first in sorted order is taken.
    const std::string prefix = std::string("scroller_") + PACKAGE_VERSION;
    for (const std::string &name : sorted_file_names(RELEASE_DIR))
        if (name.starts_with(prefix) && name.ends_with(suffix))
            return fs::path(RELEASE_DIR) / name;
    // An empty path means no match. Callers assert on that before they pass the path to a tool.
    return {};
}

fs::path debian_package()
{
    return release_file(".deb");
}

run_result run(const std::vector<std::string> &argv, const fs::path &directory = {})
{
    // The limit of 120 s is shared by the commands that need nothing special. Tests that must set
    // environment variables call run_to_end themselves, with a limit of their own.
    return run_to_end({.argv = argv, .directory = directory}, 120s);
}

// Splits at '\n' and drops it, so a final newline yields no extra empty line and empty text yields
// no lines. A '\r' would stay on its line, which is why the DOS texts are split by their own loops
// below.
std::vector<std::string> lines_of(const std::string &text)
{
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);)
        lines.push_back(line);
    return lines;
}

// GoogleTest makes a new fixture object for each test, so a test has its own package path and its
// own root. The root gets files only when the test calls extract().
class debian_package_test : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Without the tool nothing can be said about the package, so the test is skipped. This
        // comes before the search for the package, whose absence is a failure and not a skip. A
        // skip or a fatal failure in SetUp keeps the test body from running.
        if (!program_on_path("dpkg-deb"))
            GTEST_SKIP() << "dpkg-deb is not installed (scripts/install-deps test installs dpkg-dev)";
        package = debian_package();
        ASSERT_FALSE(package.empty()) << "no scroller_" << PACKAGE_VERSION << "_*.deb in " << RELEASE_DIR;
    }

    // The package's files under a temporary root, as dpkg would lay them out.
    fs::path extract()
    {
        // The -x option unpacks the files without installing anything, so no root rights are
        // needed and the system's own package database stays as it is.
        const run_result result = run({"dpkg-deb", "-x", package.string(), root.path().string()});
        // An EXPECT and not an ASSERT, because ASSERT macros return without a value and so can't
        // be used in a function that returns a path. After a failure the caller goes on with
        // whatever was unpacked.
        EXPECT_EQ(result.exit_code, 0) << result.standard_error;
        return root.path();
    }

    // Empty until SetUp has found the package.
    fs::path package;
    temporary_directory root{"scroller-package"};
};

TEST_F(debian_package_test, fields_and_file_list_show_the_layout)
{
    // dpkg-deb indents the control fields by one space, so the strings searched for start with
    // one. The newline at their end makes the match cover the whole value: "scroller-data" would
    // not pass for "scroller".
    const run_result info = run({"dpkg-deb", "-I", package.string()});
    ASSERT_EQ(info.exit_code, 0) << info.standard_error;
    EXPECT_NE(info.standard_output.find(" Package: scroller\n"), std::string::npos) << info.standard_output;
    EXPECT_NE(info.standard_output.find(std::string(" Version: ") + PACKAGE_VERSION + "\n"), std::string::npos);
    // Where its menu entry is: under Games.
    EXPECT_NE(info.standard_output.find(" Section: games\n"), std::string::npos) << info.standard_output;
    // Depends comes from the programs' shared libraries.
    const std::smatch depends = [&] {
        std::smatch match;
        // The match holds iterators into the searched string, so that string must outlive
        // `depends`; info does. The space before "Depends" keeps a "Pre-Depends" field from
        // matching, and the group takes the rest of the line.
        std::regex_search(info.standard_output, match, std::regex(" Depends: ([^\n]*)"));
        return match;
    }();
    ASSERT_FALSE(depends.empty()) << info.standard_output;
    // Looks for the library names alone, so the version bounds that follow them in the field are
    // free to change.
    for (const char *library : {"libc6", "libsdl2-2.0-0", "libpng16-16", "libgif7"})
        EXPECT_NE(depends[1].str().find(library), std::string::npos) << library << " in " << depends[1];

    // The full list, not a minimum: the sets are compared for equality at the end, so a file too
    // many in the package fails the test just as a missing one does. A newly installed file has to
    // be added here.
    std::set<std::string> expected = {
        "./usr/bin/font-tool",
        "./usr/bin/scroller",
        "./usr/bin/scroller-record",
        "./usr/share/applications/scroller.desktop",
        "./usr/share/doc/scroller/changelog.gz",
        "./usr/share/doc/scroller/copyright",
        // lintian's note of why the programs are in /usr/bin (see debian/).
        "./usr/share/lintian/overrides/scroller",
        "./usr/share/metainfo/org.example.scroller.metainfo.xml",
        "./usr/share/scroller/font.dat",
        "./usr/share/scroller/dos/SCROLLER.COM",
        "./usr/share/scroller/dos/FONT.DAT",
    };
    // Size 16, for example, expects ./usr/share/icons/hicolor/16x16/apps/scroller.png.
    for (int size : icon_sizes)
        expected.insert("./usr/share/icons/hicolor/" + std::to_string(size) + "x" + std::to_string(size) +
                        "/apps/scroller.png");
    for (const man_page &page : man_pages)
        expected.insert(std::string("./") + page.path);

    const run_result contents = run({"dpkg-deb", "-c", package.string()});
    ASSERT_EQ(contents.exit_code, 0) << contents.standard_error;
    std::set<std::string> files;
    for (const std::string &line : lines_of(contents.standard_output)) {
        // The listing has the form of tar's verbose one, with the path last. Taking what follows
        // the last space works as long as no packaged path holds a space; for a symbolic link it
        // would give the link's target.
        const std::string path = line.substr(line.rfind(' ') + 1);
        // Folders end in a slash and are left out, since the expected set names files alone. Their
        // modes are checked in a test of their own.
        if (path.ends_with("/"))
            continue;
        files.insert(path);
        if (path.starts_with("./usr/bin/")) {
            EXPECT_TRUE(line.starts_with("-rwxr-xr-x root/root")) << line;
        }
    }
    EXPECT_EQ(files, expected);
}

// The package and the source package it was built from.
TEST_F(debian_package_test, lintian_finds_no_error_and_no_warning)
{
    if (!program_on_path("lintian"))
        GTEST_SKIP() << "lintian is not installed (scripts/install-deps test installs it)";
    const fs::path source_package = release_file(".dsc");
    ASSERT_FALSE(source_package.empty()) << "no scroller_" << PACKAGE_VERSION << ".dsc in " << RELEASE_DIR;
    // The two files are checked one after the other under a trace with the file's name, so a
    // failing line shows which of them lintian complained about.
    for (const fs::path &file : {package, source_package}) {
        SCOPED_TRACE(file.filename().string());
        const run_result result = run({"lintian", file.string()});
        // Tags of lower severity, such as those that start with "I: ", are let through.
        for (const std::string &line : lines_of(result.standard_output))
            EXPECT_FALSE(line.starts_with("E: ") || line.starts_with("W: ")) << line;
        // If lintian failed to run and printed nothing, the loop above would find no bad line and
        // pass. The exit code rules that out: 2 is accepted because lintian also uses it to report
        // on what it found, which the loop judges.
        EXPECT_TRUE(result.exit_code == 0 || result.exit_code == 2)
            << "lintian itself failed\n" << result.standard_output << result.standard_error;
    }
}

// The package is made under umask 077 (see CMakeLists.txt), the strictest a
// builder may have: its modes must be Debian's all the same.
TEST_F(debian_package_test, modes_are_debians_whatever_the_builders_umask)
{
    const run_result contents = run({"dpkg-deb", "-c", package.string()});
    ASSERT_EQ(contents.exit_code, 0) << contents.standard_error;
    int folders = 0;
    for (const std::string &line : lines_of(contents.standard_output)) {
        const std::string path = line.substr(line.rfind(' ') + 1);
        // The mode is the first column, up to the first space.
        const std::string mode = line.substr(0, line.find(' '));
        // The order of the cases matters. "./usr/bin/" ends in a slash and also starts with the
        // programs' prefix, so the folder case must come first, or that folder would be held to
        // the mode of a program.
        const char *expected = path.ends_with("/")              ? "drwxr-xr-x"
                               : path.starts_with("./usr/bin/") ? "-rwxr-xr-x"
                                                                : "-rw-r--r--";
        EXPECT_EQ(mode, expected) << line;
        EXPECT_NE(line.find(" root/root "), std::string::npos) << line;
        folders += path.ends_with("/");
    }
    // Makes sure the listing had folders at all; with none, the folder case above would never have
    // been tried.
    EXPECT_GT(folders, 0) << contents.standard_output;
}

TEST_F(debian_package_test, extracted_programs_find_the_installed_font_from_elsewhere)
{
    const fs::path tree = extract();
    // The program starts in an empty folder that holds no font, so the one it uses has to come
    // from --dir. The picture's relative name also shows that output goes to the folder the
    // program was started from.
    temporary_directory elsewhere("scroller-elsewhere");
    const run_result result = run({(tree / "usr/bin/scroller-record").string(), "--dir",
                                   (tree / "usr/share/scroller").string(), "--final-png", "x.png", "--quiet"},
                                  elsewhere.path());
    EXPECT_EQ(result.exit_code, 0) << result.standard_error;
    EXPECT_EQ(result.standard_output, ""); // " SHIT ! " would mean no font found
    const auto picture = read_png(elsewhere.path() / "x.png");
    ASSERT_TRUE(picture.has_value()) << "no final picture in the folder it was started from";

    for (const char *program : {"scroller", "scroller-record", "font-tool"}) {
        // The line break after the version is part of the comparison, so a longer version that
        // merely starts with the right digits doesn't pass.
        const run_result version = run({(tree / "usr/bin" / program).string(), "--version"});
        EXPECT_EQ(version.exit_code, 0) << program;
        EXPECT_TRUE(version.standard_output.starts_with(std::string(program) + " (scroller) " + PACKAGE_VERSION + "\n"))
            << version.standard_output;
    }
}

// Both front ends check --dir before anything else, the window before it
// looks for a display.
TEST_F(debian_package_test, front_ends_refuse_a_dir_that_is_no_directory)
{
    const fs::path tree = extract();
    for (const char *program : {"scroller", "scroller-record"}) {
        SCOPED_TRACE(program);
        // The argument is a file that does exist, so what is tested is a path of the wrong kind
        // and not a missing one.
        const run_result result = run({(tree / "usr/bin" / program).string(), "--dir",
                                       (tree / "usr/share/scroller/font.dat").string()});
        EXPECT_EQ(result.exit_code, 2);
        EXPECT_EQ(result.standard_output, "");
        // The message must start with the name of the program that was run, so neither front end
        // can print the other's.
        EXPECT_TRUE(result.standard_error.starts_with(std::string(program) + ": can't use ")) << result.standard_error;
    }
}

TEST_F(debian_package_test, menu_entry_is_valid_and_its_icons_are_there)
{
    if (!program_on_path("desktop-file-validate"))
        GTEST_SKIP() << "desktop-file-validate is not installed (scripts/install-deps test installs desktop-file-utils)";
    const fs::path tree = extract();
    const fs::path entry = tree / "usr/share/applications/scroller.desktop";
    const run_result result = run({"desktop-file-validate", entry.string()});
    EXPECT_EQ(result.exit_code, 0) << result.standard_output << result.standard_error;
    // Any output fails the test, so a warning or hint that leaves the validator's exit code at 0
    // is caught too.
    EXPECT_EQ(result.standard_output + result.standard_error, "");
    // Started from the menu, the current directory is no help.
    const std::string text = read_whole(entry);
    // The line break in front ties the match to the start of a line; a "TryExec=" key would not
    // satisfy it.
    EXPECT_NE(text.find("\nExec=scroller --dir /usr/share/scroller\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nIcon=scroller\n"), std::string::npos) << text;

    for (int size : icon_sizes) {
        const std::string name = std::to_string(size) + "x" + std::to_string(size);
        const auto icon = read_png(tree / "usr/share/icons/hicolor" / name / "apps/scroller.png");
        // Stops here on a missing or unreadable icon, since the next two lines look into the
        // picture. They compare its real size with the one its folder's name promises.
        ASSERT_TRUE(icon.has_value()) << name;
        EXPECT_EQ(icon->width, static_cast<unsigned>(size)) << name;
        EXPECT_EQ(icon->height, static_cast<unsigned>(size)) << name;
    }
}

// What software centres list: AppStream's validator passes it, and it starts
// the menu entry the package installs, names exactly the programs it
// installs, and shows a picture the tree holds.
TEST_F(debian_package_test, software_centre_entry_is_valid_and_names_what_the_package_installs)
{
    if (!program_on_path("appstreamcli"))
        GTEST_SKIP() << "appstreamcli is not installed (scripts/install-deps test installs appstream)";
    const fs::path tree = extract();
    const fs::path entry = tree / "usr/share/metainfo/org.example.scroller.metainfo.xml";
    // With --no-net the validator doesn't try to reach the addresses in the entry, so the result
    // doesn't depend on a network connection.
    const run_result result = run({"appstreamcli", "validate", "--no-net", entry.string()});
    EXPECT_EQ(result.exit_code, 0) << result.standard_output << result.standard_error;

    const std::string text = read_whole(entry);
    // Returns the first group of the pattern's first match, or an empty string when nothing
    // matches, so a missing element shows up as a failed comparison in the checks below.
    const auto first = [&](const char *pattern) {
        std::smatch match;
        return std::regex_search(text, match, std::regex(pattern)) ? match[1].str() : std::string();
    };
    EXPECT_EQ(first("<id>([^<]*)</id>"), "org.example.scroller") << "the id is the file's name";
    const std::string launchable = first(R"(<launchable type="desktop-id">([^<]*)</launchable>)");
    // If the element is missing, the path ends at the applications folder itself, which is no
    // regular file, so that case fails as well.
    EXPECT_TRUE(fs::is_regular_file(tree / "usr/share/applications" / launchable)) << "launchable " << launchable;
    // The raw string needs its own delimiter because the pattern contains a parenthesis followed
    // by a quote, which would end a plain one early. As the first match counts, the current
    // release has to be listed first.
    EXPECT_EQ(first(R"re(<release version="([^"]*)")re"), PACKAGE_VERSION);
    EXPECT_EQ(first("<project_license>([^<]*)</project_license>"), "MIT") << "SPDX's name for Expat";

    std::set<std::string> provided;
    const std::regex binary("<binary>([^<]*)</binary>");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), binary); it != std::sregex_iterator(); ++it)
        provided.insert((*it)[1].str());
    std::set<std::string> installed;
    for (const auto &program : fs::directory_iterator(tree / "usr/bin"))
        installed.insert(program.path().filename().string());
    // Equal sets: a program installed but not announced fails, and so does one announced but not
    // installed.
    EXPECT_EQ(provided, installed);

    // The screenshot is a picture of the tree's, where the site publishes it.
    const std::string site = first(R"(<url type="homepage">([^<]*)</url>)");
    const std::string image = first("<image>([^<]*)</image>");
    // Checked first, because with no homepage the prefix tested next would shrink to a lone slash.
    ASSERT_FALSE(site.empty());
    // Also guards the substr below, which drops the site and the slash after it. What is left is
    // read as a path in the source tree, not in the package.
    ASSERT_TRUE(image.starts_with(site + "/")) << image;
    EXPECT_TRUE(read_png(fs::path(SOURCE_DIR) / image.substr(site.size() + 1)).has_value())
        << image << " is no PNG of the tree";
}

// LICENSE and debian/copyright hold one licence text.
TEST(licence, license_file_is_the_copyright_files_expat_text)
{
    const std::string copyright = read_whole(fs::path(SOURCE_DIR) / "debian/copyright");
    const std::string heading = "\nLicense: Expat\n ";
    // Searching for the heading together with the text's first word finds the paragraph that holds
    // the licence itself, and passes over a "License: Expat" line that only refers to it.
    const size_t start = copyright.find(heading + "Permission");
    ASSERT_NE(start, std::string::npos) << "debian/copyright has no stand-alone Expat paragraph";
    std::string text;
    // The heading ends with the first text line's indent, so starting one character before its end
    // keeps that space and lets all lines be treated alike: one leading space is cut, and " ."
    // stands for an empty line. The loop runs to the end of the file, so this paragraph must be
    // the last one there, with no empty line after it.
    for (const std::string &line : lines_of(copyright.substr(start + heading.size() - 1)))
        text += (line == " ." ? "" : line.substr(1)) + "\n";
    const std::string license = read_whole(fs::path(SOURCE_DIR) / "LICENSE");
    EXPECT_TRUE(license.starts_with("Copyright ")) << license.substr(0, 80);
    EXPECT_TRUE(license.ends_with("\n\n" + text)) << "LICENSE's text is not debian/copyright's";
}

// Each page renders without a warning, and names every option the
// program's --help lists.
TEST_F(debian_package_test, man_pages_render_cleanly_and_list_every_option)
{
    if (!program_on_path("man") || !program_on_path("groff"))
        GTEST_SKIP() << "man or groff is not installed (scripts/install-deps test installs man-db and groff-base)";
    const fs::path tree = extract();
    for (const man_page &page : man_pages) {
        SCOPED_TRACE(page.program);
        const fs::path file = tree / page.path;
        // The environment fixes the width and the pager, so the result doesn't depend on the
        // settings of whoever runs the test. The run helper takes no environment, hence the direct
        // call.
        const run_result rendered = run_to_end(
            {.argv = {"man", "--warnings", "-l", file.string()},
             .environment = {{"MANWIDTH", "80"}, {"MAN_KEEP_FORMATTING", std::nullopt}, {"PAGER", "cat"}}},
            60s);
        EXPECT_EQ(rendered.exit_code, 0) << rendered.standard_error;
        // Warnings about the page go to standard error and need not change the exit code, so that
        // stream has to be empty.
        EXPECT_EQ(rendered.standard_error, "");
        EXPECT_NE(rendered.standard_output.find("EXIT STATUS"), std::string::npos);
        // A request run into the text before it prints as text, silently.
        std::smatch leaked;
        // Finds, for example, ".TP" in the middle of a rendered sentence. The word boundary at the
        // end lets longer words through that merely begin with a request's letters.
        EXPECT_FALSE(std::regex_search(rendered.standard_output, leaked,
                                       std::regex(R"(\.(SH|SS|TP|PP|RS|RE|EX|EE|BR|RB|BI|IB|IR|RI)\b)")))
            << "a request shows as text: " << leaked.str();

        const run_result source = run({"gzip", "-dc", file.string()});
        ASSERT_EQ(source.exit_code, 0);
        // Man page sources write an option's hyphens as "\-". Turning "\-\-help" into "--help"
        // lets the source be searched for names as --help prints them.
        const std::string roff = std::regex_replace(source.standard_output, std::regex(R"(\\-)"), "-");
        const run_result help = run({(tree / "usr/bin" / page.program).string(), "--help"});
        ASSERT_EQ(help.exit_code, 0) << help.standard_error;
        const std::regex option(R"(--[a-z][a-z-]*)");
        int options = 0;
        for (auto it = std::sregex_iterator(help.standard_output.begin(), help.standard_output.end(), option);
             it != std::sregex_iterator(); ++it, ++options) {
            const std::string name = it->str();
            // The lookahead demands that the name ends there: "--dir" isn't found in "--directory"
            // or "--dir-name".
            EXPECT_TRUE(std::regex_search(roff, std::regex(name + R"((?![a-z-]))")))
                << name << " is in --help but not in the man page";
        }
        // Without this, a help text in which the pattern found nothing would pass, the loop never
        // having run.
        EXPECT_GE(options, 2); // --help and --version at least
    }
}

// The archive is unpacked anew for each test in SetUp, so the tests read files from `unpacked` and
// don't depend on one another.
class dos_archive_test : public ::testing::Test {
protected:
    void SetUp() override
    {
        // An empty path is how the build says that it made no archive. This is asked before
        // looking for unzip, so the skip message gives the real reason.
        if (std::string(DOS_ZIP).empty())
            GTEST_SKIP() << "this build makes no SCROLLER.COM, so no DOS archive";
        if (!program_on_path("unzip"))
            GTEST_SKIP() << "unzip is not installed (scripts/install-deps test installs it)";
        const run_result result = run({"unzip", "-q", DOS_ZIP, "-d", unpacked.path().string()});
        ASSERT_EQ(result.exit_code, 0) << result.standard_error;
    }

    temporary_directory unpacked{"scroller-dos-archive"};
};

TEST_F(dos_archive_test, holds_its_four_files_by_their_dos_names)
{
    const run_result listing = run({"unzip", "-Z1", DOS_ZIP});
    ASSERT_EQ(listing.exit_code, 0) << listing.standard_error;
    std::vector<std::string> names = lines_of(listing.standard_output);
    // Sorted, because the order of entries is the business of the zip test further down. Comparing
    // a vector and not a set means that an entry stored twice fails.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"FILE_ID.DIZ", "FONT.DAT", "README.TXT", "SCROLLER.COM"}));
    // The font is the one the build made.
    EXPECT_TRUE(read_whole(unpacked.path() / "FONT.DAT") == read_whole(fs::path(SCROLLER_COM).parent_path() / "FONT.DAT"));
}

TEST_F(dos_archive_test, texts_are_in_dos_form_and_fit_their_limits)
{
    struct dos_text {
        const char *name;
        // Both limits are inclusive, and columns are counted without the CR and LF.
        size_t max_lines;
        size_t max_columns;
    };
    const dos_text texts[] = {{"README.TXT", 1000, 79}, {"FILE_ID.DIZ", 10, 45}};
    for (const dos_text &text : texts) {
        SCOPED_TRACE(text.name);
        const std::string bytes = read_whole(unpacked.path() / text.name);
        // The loop below collects a line when it finds its CR LF, so text after the last one would
        // go unchecked. Requiring the ending first closes that gap.
        ASSERT_TRUE(bytes.ends_with("\r\n"));
        std::vector<std::string> lines;
        size_t start = 0;
        // In "AB\r\nC\r\n" the first end is 2, giving "AB", and the search goes on at 4; the next
        // end is 5, giving "C", and from 7 nothing is found.
        for (size_t end; (end = bytes.find("\r\n", start)) != std::string::npos; start = end + 2)
            lines.push_back(bytes.substr(start, end - start));
        EXPECT_LE(lines.size(), text.max_lines);
        for (size_t i = 0; i < lines.size(); ++i) {
            const std::string &line = lines[i];
            EXPECT_LE(line.size(), text.max_columns) << "line " << i + 1 << ": " << line;
            // Holds whether char is signed or not: bytes above 127 are either negative, and so
            // below the space, or greater than '~'. A tab fails too.
            const bool printable = std::all_of(line.begin(), line.end(), [](char c) { return c >= ' ' && c <= '~'; });
            EXPECT_TRUE(printable) << "line " << i + 1 << " holds a byte that is no printable ASCII (or a lone CR or LF)";
        }
    }
}

// The machines the program refuses are the README's to name, each with the
// line the program prints and the code it returns.
TEST_F(dos_archive_test, readme_lists_each_refusal_with_its_line_and_code)
{
    const std::string readme = read_whole(unpacked.path() / "README.TXT");
    struct refusal {
        int return_code;
        std::string text;
    };
    for (const refusal &each : {refusal{NO_386_RETURN_CODE, NO_386_TEXT}, refusal{NO_VGA_RETURN_CODE, NO_VGA_TEXT}}) {
        // Only the first line of the program's message is looked for; a message without a CR LF is
        // taken whole.
        const std::string line = each.text.substr(0, each.text.find("\r\n"));
        // The code must stand at the start of a README line, between two spaces and three. The
        // spaces after it keep code 1 from being found in a line for 10.
        EXPECT_NE(readme.find("\r\n  " + std::to_string(each.return_code) + "   "), std::string::npos)
            << "no return code " << each.return_code;
        EXPECT_NE(readme.find("\"" + line + "\""), std::string::npos) << "no \"" << line << "\"";
    }
}

TEST_F(dos_archive_test, its_program_runs_in_dosbox_to_return_code_0)
{
    if (!program_on_path("dosbox"))
        GTEST_SKIP() << "dosbox is not installed (scripts/install-deps test installs it)";
    dosbox_session session(unpacked.path() / "SCROLLER.COM");
    // The font has to be in place before the session starts. Program and font both come from the
    // unpacked archive, so this is a test of what users receive and not of the build folder.
    session.write_font(read_whole(unpacked.path() / "FONT.DAT"));
    dosbox_options options;
    options.cycles = "max"; // the same run, over sooner
    ASSERT_TRUE(session.start(options)) << session.log();
    // The return code is read once DOSBox has ended, so a run that hangs stops the test here, with
    // the session's log.
    ASSERT_TRUE(session.wait_for_exit(90s)) << "DOSBox still running after 90 s\n" << session.log();
    EXPECT_EQ(session.return_code(), 0) << session.log();
}

// The FreeDOS package: FreeDOS's package tools install what is under
// GAMES\ as it lies, and read the description from APPINFO\.
class freedos_package_test : public ::testing::Test {
protected:
    // Unlike the DOS archive's fixture, this one unpacks nothing, since the tests need the files
    // in different places: a temporary directory of their own or a DOSBox session's folder.
    void SetUp() override
    {
        if (std::string(FREEDOS_ZIP).empty())
            GTEST_SKIP() << "this build makes no SCROLLER.COM, so no FreeDOS package";
        if (!program_on_path("unzip"))
            GTEST_SKIP() << "unzip is not installed (scripts/install-deps test installs it)";
    }

    void unzip_into(const fs::path &folder)
    {
        const run_result result = run({"unzip", "-q", FREEDOS_ZIP, "-d", folder.string()});
        // A fatal failure inside a helper leaves the helper alone, so the calling test is marked
        // as failed but goes on to its next line.
        ASSERT_EQ(result.exit_code, 0) << result.standard_error;
    }
};

// The DOS archive's four files, in a folder of their own.
TEST_F(freedos_package_test, holds_the_program_in_a_folder_of_its_own_and_its_description)
{
    const run_result listing = run({"unzip", "-Z1", FREEDOS_ZIP});
    ASSERT_EQ(listing.exit_code, 0) << listing.standard_error;
    // Compared as listed, without sorting, so the order counts here as well: a folder's entry
    // comes before the entries inside it.
    EXPECT_EQ(lines_of(listing.standard_output),
              (std::vector<std::string>{"APPINFO/", "APPINFO/SCROLLER.LSM", "GAMES/", "GAMES/SCROLLER/",
                                        "GAMES/SCROLLER/FILE_ID.DIZ", "GAMES/SCROLLER/FONT.DAT",
                                        "GAMES/SCROLLER/README.TXT", "GAMES/SCROLLER/SCROLLER.COM"}));
    temporary_directory unpacked("scroller-freedos");
    unzip_into(unpacked.path());
    const fs::path folder = unpacked.path() / "GAMES/SCROLLER";
    // Compares inside EXPECT_TRUE so that a mismatch doesn't print two binary files into the log.
    EXPECT_TRUE(read_whole(folder / "SCROLLER.COM") == read_whole(SCROLLER_COM));
    EXPECT_TRUE(read_whole(folder / "FONT.DAT") == read_whole(fs::path(SCROLLER_COM).parent_path() / "FONT.DAT"));
    // The build can lack one archive and have the other, so the texts are compared when there is a
    // DOS archive to compare them with.
    if (!std::string(DOS_ZIP).empty()) {
        for (const char *text : {"README.TXT", "FILE_ID.DIZ"}) {
            const run_result archived = run({"unzip", "-p", DOS_ZIP, text});
            EXPECT_TRUE(read_whole(folder / text) == archived.standard_output) << "not the DOS archive's " << text;
        }
    }
}

// An LSM: Begin3, one line for each field in this order, End; in DOS form.
TEST_F(freedos_package_test, description_has_every_field_in_dos_form)
{
    temporary_directory unpacked("scroller-freedos");
    unzip_into(unpacked.path());
    const std::string bytes = read_whole(unpacked.path() / "APPINFO/SCROLLER.LSM");
    ASSERT_TRUE(bytes.ends_with("\r\n"));
    std::vector<std::string> lines;
    for (size_t start = 0, end; (end = bytes.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(bytes.substr(start, end - start));

    char release_date[16];
    const time_t epoch = RELEASE_EPOCH;
    // Formatted in UTC, so the expected day doesn't shift with the time zone of the machine that
    // runs the test.
    std::strftime(release_date, sizeof release_date, "%Y-%m-%d", std::gmtime(&epoch));
    struct field {
        const char *name;
        std::string value; // empty: any value but none
    };
    // Matched with the file's lines by position, so the order here is the order the file must
    // have.
    const field fields[] = {
        {"Title", "Scroller"}, {"Version", PACKAGE_VERSION}, {"Entered-date", release_date},
        {"Description", ""},   {"Keywords", ""},             {"Author", ""},
        {"Maintained-by", ""}, {"Primary-site", ""},         {"Original-site", ""},
        {"Platforms", "DOS"},  {"Copying-policy", ""},
    };
    // Eleven fields and the Begin3 and End lines make 13. This must hold before the checks below,
    // which take the first and last line and index the ones between.
    ASSERT_EQ(lines.size(), std::size(fields) + 2) << bytes;
    EXPECT_EQ(lines.front(), "Begin3");
    EXPECT_EQ(lines.back(), "End");
    for (size_t i = 0; i < std::size(fields); ++i) {
        // Field 0 is on the second line, after Begin3; the message therefore counts i + 2 for
        // lines numbered from 1.
        const std::string &line = lines[i + 1];
        const std::string name = std::string(fields[i].name) + ":";
        ASSERT_TRUE(line.starts_with(name)) << "line " << i + 2 << " is not " << name << " but: " << line;
        // Drops the spaces that pad the value after the colon, so the alignment is free. A field
        // holding nothing but spaces becomes empty and fails the check for a value.
        const std::string value = std::regex_replace(line.substr(name.size()), std::regex("^ +"), "");
        if (fields[i].value.empty())
            EXPECT_FALSE(value.empty()) << name;
        else
            EXPECT_EQ(value, fields[i].value) << name;
    }
}

// As a FreeDOS user runs it once installed: from its folder.
TEST_F(freedos_package_test, its_program_runs_from_its_folder_in_dosbox_to_return_code_0)
{
    if (!program_on_path("dosbox"))
        GTEST_SKIP() << "dosbox is not installed (scripts/install-deps test installs it)";
    dosbox_session session;
    // Only the package's copy, so that a run from any other folder fails.
    fs::remove(session.directory() / "SCROLLER.COM");
    // Unpacked straight into the session's folder, so that the package's GAMES folder lies where
    // the command below changes to.
    unzip_into(session.directory());
    dosbox_options options;
    options.cycles = "max"; // the same run, over sooner
    // Two DOS commands, one on each line: the change of folder has to come before the program's
    // name.
    options.command = "CD \\GAMES\\SCROLLER\nSCROLLER";
    ASSERT_TRUE(session.start(options)) << session.log();
    ASSERT_TRUE(session.wait_for_exit(90s)) << "DOSBox still running after 90 s\n" << session.log();
    EXPECT_EQ(session.return_code(), 0) << session.log();
    // A command DOS can't find ends at once, its ERRORLEVEL still 0: a run
    // takes seconds.
    const auto seconds = session.program_seconds();
    // Must be an ASSERT, as the next line reads the value.
    ASSERT_TRUE(seconds.has_value()) << session.log();
    EXPECT_GT(*seconds, 4.0) << "no run of the program";
}

// Every zip of the release, the same bytes wherever it is made: its entries
// in name order, all at the release's time, folders and programs 0755 and
// other files 0644.
TEST(release_zips, entries_are_in_name_order_at_the_release_time_and_debians_modes)
{
    if (!program_on_path("zipinfo"))
        GTEST_SKIP() << "zipinfo is not installed (scripts/install-deps test installs unzip)";
    // A zip's times are DOS times, in steps of 2 s, rounded up.
    const time_t epoch = RELEASE_EPOCH + RELEASE_EPOCH % 2;
    char release_time[32];
    std::strftime(release_time, sizeof release_time, "%Y%m%d.%H%M%S", std::gmtime(&epoch));
    int zips = 0;
    // A zip that this build doesn't make has an empty path and is passed over. The count of those
    // looked at, checked after the loop, keeps the test from passing when none was made.
    for (const char *zip : {DOS_ZIP, FREEDOS_ZIP, WEB_ZIP}) {
        if (std::string(zip).empty())
            continue;
        SCOPED_TRACE(zip);
        ++zips;
        // -T: times as decimal numbers, read in UTC as they were written.
        const run_result listing = run_to_end(
            {.argv = {"zipinfo", "-T", zip}, .environment = {{"TZ", "UTC0"}}}, 60s);
        ASSERT_EQ(listing.exit_code, 0) << listing.standard_error;
        std::vector<std::string> names;
        for (const std::string &line : lines_of(listing.standard_output)) {
            std::istringstream fields(line);
            std::string mode, version, system, size, kind, method, time, name;
            // An entry's row has at least eight fields, with "unx" as the third for one stored
            // with Unix modes. An entry stored for another system would be skipped like the
            // heading, so it would not appear among the names.
            if (!(fields >> mode >> version >> system >> size >> kind >> method >> time >> name) || system != "unx")
                continue; // the heading and the totals
            names.push_back(name);
            // The DOS program is the one kind of file expected to be executable; the web page's
            // files and the texts are not.
            const char *expected = name.ends_with("/")      ? "drwxr-xr-x"
                                   : name.ends_with(".COM") ? "-rwxr-xr-x"
                                                            : "-rw-r--r--";
            EXPECT_EQ(mode, expected) << name;
            EXPECT_EQ(time, release_time) << name;
        }
        // An empty list counts as sorted and would have had no mode or time checked, so it is
        // ruled out first.
        EXPECT_FALSE(names.empty()) << listing.standard_output;
        EXPECT_TRUE(std::is_sorted(names.begin(), names.end())) << listing.standard_output;
    }
    EXPECT_GT(zips, 0) << "no zip to look at";
}

// The source package's tarball: the tree without any build, owned by root,
// folders and programs 0755 and other files 0644, all at the release's time.
TEST(source_package, tarball_holds_the_tree_at_debians_modes_and_the_release_time)
{
    const fs::path tarball = release_file(".tar.xz");
    ASSERT_FALSE(tarball.empty()) << "no scroller_" << PACKAGE_VERSION << ".tar.xz in " << RELEASE_DIR;
    // Numeric owners print as "0/0" whatever names the archive or this machine gives them, and the
    // time zone is set so that tar prints UTC, to match the gmtime call below.
    const run_result listing = run_to_end(
        {.argv = {"tar", "--numeric-owner", "-tvJf", tarball.string()}, .environment = {{"TZ", "UTC0"}}}, 60s);
    ASSERT_EQ(listing.exit_code, 0) << listing.standard_error;
    const time_t epoch = RELEASE_EPOCH;
    char release_time[32];
    // To the minute, because that is what tar's listing shows; the seconds of the release time
    // aren't compared.
    std::strftime(release_time, sizeof release_time, "%Y-%m-%d %H:%M", std::gmtime(&epoch));
    const std::string top = std::string("scroller-") + PACKAGE_VERSION + "/";
    std::map<std::string, std::string> modes;
    for (const std::string &line : lines_of(listing.standard_output)) {
        std::istringstream fields(line);
        std::string mode, owner, size, date, time, name;
        fields >> mode >> owner >> size >> date >> time >> name;
        EXPECT_EQ(owner, "0/0") << line;
        EXPECT_EQ(date + " " + time, release_time) << line;
        // Stops before the substr below, which relies on the prefix being there. It also means
        // that nothing in the tarball unpacks outside its one top folder.
        ASSERT_TRUE(name.starts_with(top)) << line;
        // Names are kept relative to the top folder, whose own entry becomes the empty name; that
        // is why the check below counts an empty name as a folder.
        modes[name.substr(top.size())] = mode;
    }
    for (const auto &[name, mode] : modes) {
        if (name.ends_with("/") || name.empty())
            EXPECT_EQ(mode, "drwxr-xr-x") << name;
        else
            EXPECT_TRUE(mode == "-rw-r--r--" || mode == "-rwxr-xr-x") << name << " " << mode;
        EXPECT_FALSE(name.starts_with("build/") || name.starts_with("obj-") || name.starts_with(".git/") ||
                     name.find("node_modules/") != std::string::npos)
            << name << " is no part of the source";
    }
    const std::pair<const char *, const char *> expected[] = {
        {"LICENSE", "-rw-r--r--"},        {"debian/control", "-rw-r--r--"},  {"debian/changelog", "-rw-r--r--"},
        {"debian/rules", "-rwxr-xr-x"},   {"scripts/release", "-rwxr-xr-x"}, {"CMakeLists.txt", "-rw-r--r--"},
    };
    // Looking up a file that the tarball lacks inserts an empty mode, which equals neither
    // expected one, so a missing file fails here too.
    for (const auto &[name, mode] : expected)
        EXPECT_EQ(modes[name], mode) << name;
}

// The static page: what a web host serves, the program's font beside it.
TEST(web_archive, holds_the_page_its_code_and_the_font)
{
    if (std::string(WEB_ZIP).empty())
        GTEST_SKIP() << "this build makes no web page, so no web archive";
    if (!program_on_path("unzip"))
        GTEST_SKIP() << "unzip is not installed (scripts/install-deps test installs it)";
    const run_result listing = run({"unzip", "-Z1", WEB_ZIP});
    ASSERT_EQ(listing.exit_code, 0) << listing.standard_error;
    std::vector<std::string> names = lines_of(listing.standard_output);
    std::sort(names.begin(), names.end());
    // The program, its WebAssembly and its worker ride inside page.js, so the
    // page also runs opened from a file; page.js.gz is it compressed, for a
    // host that sends that to browsers that take gzip.
    EXPECT_EQ(names, (std::vector<std::string>{"font.dat", "index.html", "page.js", "page.js.gz"}))
        << listing.standard_output;

    temporary_directory unpacked("scroller-web-archive");
    const run_result result = run({"unzip", "-q", WEB_ZIP, "-d", unpacked.path().string()});
    ASSERT_EQ(result.exit_code, 0) << result.standard_error;
    // Compared with the font the build made, so a stale copy in the archive is noticed.
    EXPECT_TRUE(read_whole(unpacked.path() / "font.dat") == read_whole(BUILT_FONT));
    const std::string page = read_whole(unpacked.path() / "index.html");
    EXPECT_NE(page.find("<script src=\"page.js\">"), std::string::npos) << "index.html does not load page.js";
    // Decompresses to standard output and leaves the file alone. Comparing the result with page.js
    // shows that browsers get the same code whichever of the two the host sends.
    const run_result inflated = run({"gzip", "-dc", (unpacked.path() / "page.js.gz").string()});
    ASSERT_EQ(inflated.exit_code, 0) << inflated.standard_error;
    EXPECT_TRUE(inflated.standard_output == read_whole(unpacked.path() / "page.js")) << "page.js.gz is not page.js";
}

} // namespace
