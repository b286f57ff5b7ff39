#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

// The command line of every rivo program, read the way GNU programs read theirs:
// "--name VALUE" and "--name=VALUE", an unambiguous prefix of a name for the name, "--" ending
// the options, the last of a repeated option winning, and the messages of getopt and coreutils
// ("unrecognized option '--bogus'", "option '--log' requires an argument", "extra operand
// 'x'"), each followed on standard error by "Try 'PROGRAM --help' for more information.".
namespace rivo {

struct CommandLineOption {
    using Take = std::function<std::string(const std::string& value)>;

    std::string name;        // "--log"
    std::string value_name;  // "FILE"; empty for an option that takes no value
    std::string help;        // one sentence, for --help
    // Given the option's value ("" for one without a value) once reading is done and nothing
    // was wrong: only the last value of a repeated option, or every value in order when the
    // option is repeatable. Returns what is wrong with the value, or "" when it is good.
    Take take;
    bool repeatable = false;
};

struct CommandLineSyntax {
    std::string program;                     // "rivo-monitor": the prefix of every message
    std::string description;                 // a paragraph under the usage line of --help
    std::string footer;                      // the last paragraph of --help
    std::vector<CommandLineOption> options;  // --help and --version are always there as well
    bool takes_operands = false;             // arguments that are no option; else each is wrong
};

struct CommandLineRead {
    enum class Ask { kRun, kHelp, kVersion, kWrong };
    Ask ask = Ask::kRun;
    std::string wrong;                  // with kWrong: the message, without the program name
    std::vector<std::string> operands;  // with kRun, when the syntax takes operands
};

// Reads the arguments after the program name. --help and --version end the reading where
// they stand, as a GNU program does; a wrong argument before them is reported instead.
CommandLineRead read_command_line(const CommandLineSyntax& syntax,
                                  const std::vector<std::string>& args);

// How a program goes on after reading its command line: it runs, or it ends at once, with the
// text of --help or --version for standard output (status 0) or with the one-line message of a
// wrong command line (status kUsageStatus) for usage_error_text.
struct CommandLineOutcome {
    bool run = false;
    int exit_status = 0;
    std::string output;
    std::string error;  // without the program name
};

// The outcome of a read: run for kRun; else the help text, version_line ("rivo-monitor 0.1.0")
// or the message.
CommandLineOutcome outcome_of(const CommandLineSyntax& syntax, const CommandLineRead& read,
                              std::string_view version_line);

// The text of --help: usage line, description, one entry per option, footer.
std::string help_text(const CommandLineSyntax& syntax);

// "PROGRAM: WHAT\nTry 'PROGRAM --help' for more information.\n": what a wrong command line
// prints on standard error before the program ends with kUsageStatus.
std::string usage_error_text(std::string_view program, std::string_view what);
inline constexpr int kUsageStatus = 2;

// "invalid argument 'VALUE' for '--NAME'", the coreutils form for a value that is not good.
std::string invalid_argument(std::string_view value, std::string_view option);

// A Take that stores a value in target, and refuses the empty value with the message if_empty
// (an option naming a file or a path).
CommandLineOption::Take non_empty_into(std::string& target, std::string if_empty);

// A Take for an option without a value: it sets target.
CommandLineOption::Take set_flag(bool& target);

// The name every message of the running program starts with ("rivo-monitor: ..."); the
// program sets it first thing. Messages of the host services use it too.
void set_program_name(std::string_view name);
const std::string& program_name();

}  // namespace rivo
