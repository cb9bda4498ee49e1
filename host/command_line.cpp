#include "host/command_line.h"

#include <getopt.h>
#include <stdio.h>
#include <string.h>

#include "host/safe_output_file.h"
#include "host/shown_text.h"
#include "scroller_version.h"

namespace {

std::string program_name = "?";

// getopt_long's code for rows[i] is first_row_code + i, clear of every
// character a short option could be.
constexpr int first_row_code = 0x100;
constexpr int help_code = 'h';
constexpr int version_code = 0xFF;

// What the user wrote for the option, without the leading dashes and the
// value: "fra" of "--fra=1".
std::string spelled_name(const char *argument)
{
    const char *name = argument + strspn(argument, "-");
    return std::string(name, strcspn(name, "="));
}

// The options whose names begin with prefix, as "--a or --b".
std::string options_starting(const std::vector<option> &options, const std::string &prefix, int &count)
{
    std::string names;
    count = 0;
    for (const option &o : options) {
        if (o.name == nullptr || strncmp(o.name, prefix.c_str(), prefix.size()) != 0)
            continue;
        names += (count++ == 0 ? "--" : " or --") + std::string(o.name);
    }
    return names;
}

const char *name_of_code(const std::vector<option> &options, int code)
{
    for (const option &o : options) {
        if (o.name != nullptr && o.val == code)
            return o.name;
    }
    return "?";
}

// The one line for getopt_long's '?' or ':'.
std::string getopt_complaint(int got, const char *argument, const std::vector<option> &options)
{
    if (got == ':')
        return "option '--" + std::string(name_of_code(options, optopt)) + "' needs a value";
    if (optopt != 0 && strncmp(argument, "--", 2) == 0)
        return "option '--" + std::string(name_of_code(options, optopt)) + "' takes no value";
    if (optopt != 0)
        return std::string("unknown option '-") + static_cast<char>(optopt) + "'";
    const std::string name = spelled_name(argument);
    int count = 0;
    const std::string candidates = options_starting(options, name, count);
    if (!name.empty() && count > 1)
        return "option '--" + name + "' is ambiguous: " + candidates;
    return "unknown option '" + std::string(argument, strcspn(argument, "=")) + "'";
}

} // namespace

std::function<bool(const std::string &, std::string &)> value_string(std::string &target)
{
    return [&target](const std::string &value, std::string &) {
        target = value;
        return true;
    };
}

std::function<bool(const std::string &, std::string &)> set_flag(bool &target)
{
    return [&target](const std::string &, std::string &) {
        target = true;
        return true;
    };
}

bool parse_command_line(int argc, char **argv, const std::vector<option_row> &rows, standard_options &options,
                        std::string &error)
{
    std::vector<option> table;
    for (size_t i = 0; i < rows.size(); ++i)
        table.push_back({rows[i].name, rows[i].takes_value ? required_argument : no_argument, nullptr,
                         first_row_code + static_cast<int>(i)});
    table.push_back({"help", no_argument, nullptr, help_code});
    table.push_back({"version", no_argument, nullptr, version_code});
    table.push_back({nullptr, 0, nullptr, 0});

    // 0 starts getopt afresh (glibc forgets the rest of a cluster it
    // stopped in), so a second parse in one process reads its own argv; its
    // own messages are replaced by the ones below. The leading '-' takes
    // the words in order, operands among them, so each call reads the word
    // at optind, or goes on in the cluster there: that is the word a
    // complaint is about, whatever getopt has moved optind to since.
    optind = 0;
    opterr = 0;
    for (;;) {
        const int word = optind == 0 ? 1 : optind;
        const int got = getopt_long(argc, argv, "-:h", table.data(), nullptr);
        if (got == -1)
            break;
        if (got == 1) {
            options.operands.push_back(optarg);
            continue;
        }
        if (got == '?' || got == ':') {
            error = getopt_complaint(got, argv[word], table);
            return false;
        }
        if (got == help_code) {
            options.help = true;
            continue;
        }
        if (got == version_code) {
            options.version = true;
            continue;
        }
        const option_row &row = rows[static_cast<size_t>(got - first_row_code)];
        const std::string value = row.takes_value ? optarg : "";
        if (row.takes_value && value.empty()) {
            error = "option '--" + std::string(row.name) + "' needs a value, not an empty one";
            return false;
        }
        if (!row.take(value, error))
            return false;
    }
    for (int i = optind; i < argc; ++i)
        options.operands.push_back(argv[i]);
    return true;
}

bool refuse_operands(const standard_options &options, std::string &error)
{
    if (options.operands.empty())
        return true;
    error = "unexpected argument '" + options.operands.front() + "'";
    return false;
}

void begin_host_program(const host_program &program)
{
    program_name = program.name;
    // A closed pipe or socket, or the file size limit, is a failed write the
    // program reports, never a silent death by the signal.
    ignore_write_failure_signals();
}

void report_line(const std::string &message)
{
    fprintf(stderr, "%s: %s\n", program_name.c_str(), shown_text(message).c_str());
}

int report_failure(int exit_code, const std::string &message)
{
    report_line(message);
    return exit_code;
}

int report_usage_error(const std::string &message)
{
    fprintf(stderr, "%s: %s\nTry '%s --help'.\n", program_name.c_str(), shown_text(message).c_str(),
            program_name.c_str());
    return usage_error_exit_code;
}

bool answer_help_or_version(const host_program &program, const standard_options &options)
{
    if (options.help)
        fputs(program.usage, stdout);
    else if (options.version)
        print_version(program.name);
    return options.help || options.version;
}
