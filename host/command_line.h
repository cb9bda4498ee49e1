// How every program of the package starts: its options read as the GNU
// tools around it read theirs (getopt_long: --name VALUE or --name=VALUE,
// any unambiguous prefix of a name, -- before operands that begin with -),
// -h or --help and --version answered, a bad command line said in one line
// followed by the same hint in every program, and SIGPIPE and SIGXFSZ
// ignored so that a closed pipe or socket, or the file size limit, is a
// failed write the program handles, never a silent death.
//
//     struct my_options : standard_options { std::string out; };
//     bool parse_my_options(int argc, char **argv, my_options &o, std::string &error)
//     {
//         return parse_command_line(argc, argv, {{"out", true, value_string(o.out)}}, o, error) &&
//                refuse_operands(o, error);
//     }
//     int run_mine(const my_options &o) { ... }
//     int main(int argc, char **argv)
//     {
//         return run_host_program({"my-tool", usage_text}, argc, argv, parse_my_options, run_mine);
//     }
#pragma once

#include <functional>
#include <string>
#include <vector>

constexpr int usage_error_exit_code = 2;

// One option of a program, --name. An option that takes a value hands it to
// take, which refuses a bad one by returning false with the reason; a value
// is never empty. An option without one has take called with "".
struct option_row {
    const char *name;
    bool takes_value;
    std::function<bool(const std::string &value, std::string &error)> take;
};

// Takes the value as given.
std::function<bool(const std::string &, std::string &)> value_string(std::string &target);
// An option without a value that sets a flag.
std::function<bool(const std::string &, std::string &)> set_flag(bool &target);

// What every program takes besides its own options: -h or --help,
// --version, and the words that are no option, in their order.
struct standard_options {
    bool help = false;
    bool version = false;
    std::vector<std::string> operands;
};

// Reads argv[1] on. Returns false with one line that says what is wrong: an
// unknown or ambiguous option, a value missing, empty, given to an option
// that takes none, or refused by its row.
bool parse_command_line(int argc, char **argv, const std::vector<option_row> &rows, standard_options &options,
                        std::string &error);

// For programs that take options only: false, with the reason, when an
// operand was given.
bool refuse_operands(const standard_options &options, std::string &error);

struct host_program {
    const char *name;
    const char *usage; // the --help text
};

// Sets the name that the reports below put first, and ignores SIGPIPE and
// SIGXFSZ. run_host_program does it.
void begin_host_program(const host_program &program);

// "NAME: message" on standard error, the message shown as shown_text
// shows it (host/shown_text.h): whatever values it holds, one line.
void report_line(const std::string &message);
// report_line, then returns exit_code.
int report_failure(int exit_code, const std::string &message);
// The line that says what is wrong, then "Try 'NAME --help'."; returns
// usage_error_exit_code.
int report_usage_error(const std::string &message);

// The help text or the version on standard output, when they were asked
// for: true when the program has answered and should end with 0.
bool answer_help_or_version(const host_program &program, const standard_options &options);

// The whole prologue: begin, parse, answer --help and --version, report a
// bad command line, and otherwise return what run returns.
template <typename Options>
int run_host_program(const host_program &program, int argc, char **argv,
                     bool (*parse)(int, char **, Options &, std::string &), int (*run)(const Options &))
{
    begin_host_program(program);
    Options options;
    std::string error;
    if (!parse(argc, argv, options, error))
        return report_usage_error(error);
    if (answer_help_or_version(program, options))
        return 0;
    return run(options);
}
