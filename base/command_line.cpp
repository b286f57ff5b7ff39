#include "base/command_line.hpp"

#include <algorithm>
#include <map>

#include "base/text.hpp"

namespace rivo {

namespace {

constexpr std::string_view kHelp = "--help";
constexpr std::string_view kVersion = "--version";
constexpr std::size_t kHelpWidth = 79;

std::string& running_program_name() {
    static std::string name = "rivo";
    return name;
}

std::string quoted(std::string_view text) {
    return "'" + std::string(text) + "'";
}

// The option a long name (without any "=VALUE") stands for: the one of that name, else the one
// it is an unambiguous prefix of. kHelp and kVersion are options too, as index -1 and -2.
struct Match {
    int index = 0;      // into syntax.options, or kHelpIndex / kVersionIndex
    std::string wrong;  // when nothing or more than one option matches
};
constexpr int kHelpIndex = -1;
constexpr int kVersionIndex = -2;

Match match_option(const CommandLineSyntax& syntax, std::string_view name) {
    std::vector<std::pair<std::string_view, int>> names;
    for (std::size_t i = 0; i < syntax.options.size(); ++i) {
        names.emplace_back(syntax.options[i].name, static_cast<int>(i));
    }
    names.emplace_back(kHelp, kHelpIndex);
    names.emplace_back(kVersion, kVersionIndex);
    for (const auto& [full, index] : names) {
        if (full == name) return {index, ""};
    }
    std::vector<std::pair<std::string_view, int>> candidates;
    for (const auto& entry : names) {
        if (entry.first.starts_with(name)) candidates.push_back(entry);
    }
    if (candidates.size() == 1) return {candidates.front().second, ""};
    if (candidates.empty()) return {0, "unrecognized option " + quoted(name)};
    std::string wrong = "option " + quoted(name) + " is ambiguous; possibilities:";
    for (const auto& candidate : candidates) wrong += " " + quoted(candidate.first);
    return {0, wrong};
}

// Wraps text into lines of at most kHelpWidth columns, every line but the first indented.
std::string wrapped(std::string_view text, std::size_t first_column, std::size_t indent) {
    std::string out;
    std::size_t column = first_column;
    bool line_empty = true;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find(' ', start);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view word = text.substr(start, end - start);
        start = end + 1;
        if (word.empty()) continue;
        if (!line_empty && column + 1 + word.size() > kHelpWidth) {
            out += "\n" + std::string(indent, ' ');
            column = indent;
            line_empty = true;
        }
        if (!line_empty) {
            out += ' ';
            ++column;
        }
        out += word;
        column += word.size();
        line_empty = false;
    }
    return out;
}

}  // namespace

CommandLineRead read_command_line(const CommandLineSyntax& syntax,
                                  const std::vector<std::string>& args) {
    CommandLineRead read;
    const auto wrong = [&read](std::string message) {
        read.ask = CommandLineRead::Ask::kWrong;
        read.wrong = std::move(message);
        return read;
    };
    std::map<int, std::vector<std::string>> values;  // by option index, in the order given
    std::vector<int> order;                          // option indices in the order first given
    bool options_ended = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        const bool is_option = !options_ended && arg.size() > 1 && arg[0] == '-';
        if (!is_option) {
            if (!syntax.takes_operands) return wrong("extra operand " + quoted(arg));
            read.operands.push_back(arg);
            continue;
        }
        if (arg == "--") {
            options_ended = true;
            continue;
        }
        if (arg[1] != '-') return wrong("invalid option -- " + quoted(arg.substr(1, 1)));
        const std::size_t equals = arg.find('=');
        const std::string_view name = std::string_view(arg).substr(0, equals);
        const Match match = match_option(syntax, name);
        if (!match.wrong.empty()) return wrong(match.wrong);
        if (match.index == kHelpIndex || match.index == kVersionIndex) {
            const std::string_view full = match.index == kHelpIndex ? kHelp : kVersion;
            if (equals != std::string::npos) {
                return wrong("option " + quoted(full) + " doesn't allow an argument");
            }
            read.ask = match.index == kHelpIndex ? CommandLineRead::Ask::kHelp
                                                 : CommandLineRead::Ask::kVersion;
            return read;
        }
        const CommandLineOption& option = syntax.options[static_cast<std::size_t>(match.index)];
        std::string value;
        if (option.value_name.empty()) {
            if (equals != std::string::npos) {
                return wrong("option " + quoted(option.name) + " doesn't allow an argument");
            }
        } else if (equals != std::string::npos) {
            value = arg.substr(equals + 1);
        } else if (i + 1 < args.size()) {
            value = args[++i];
        } else {
            return wrong("option " + quoted(option.name) + " requires an argument");
        }
        if (!values.contains(match.index)) order.push_back(match.index);
        values[match.index].push_back(std::move(value));
    }
    for (const int index : order) {
        const CommandLineOption& option = syntax.options[static_cast<std::size_t>(index)];
        std::vector<std::string>& given = values[index];
        if (!option.repeatable) given.erase(given.begin(), given.end() - 1);  // the last wins
        for (const std::string& value : given) {
            if (std::string why = option.take ? option.take(value) : ""; !why.empty()) {
                return wrong(std::move(why));
            }
        }
    }
    return read;
}

std::string help_text(const CommandLineSyntax& syntax) {
    struct Entry {
        std::string left;
        std::string help;
    };
    std::vector<Entry> entries;
    for (const CommandLineOption& option : syntax.options) {
        std::string left = option.name;
        if (!option.value_name.empty()) left += " " + option.value_name;
        entries.push_back({left, option.help});
    }
    entries.push_back({std::string(kHelp), "print this help and exit"});
    entries.push_back({std::string(kVersion), "print the version and exit"});

    std::size_t widest = 0;
    for (const Entry& entry : entries) widest = std::max(widest, entry.left.size());
    const std::size_t column = std::min<std::size_t>(widest + 4, 30);

    std::string text = "Usage: " + syntax.program + " [OPTION]..." +
                       (syntax.takes_operands ? " [FILE]...\n" : "\n");
    if (!syntax.description.empty()) text += wrapped(syntax.description, 0, 0) + "\n";
    text += "\nOptions:\n";
    for (const Entry& entry : entries) {
        std::string line = "  " + entry.left;
        if (line.size() + 2 > column) {
            line += "\n" + std::string(column, ' ');
        } else {
            line.append(column - line.size(), ' ');
        }
        text += line + wrapped(entry.help, column, column) + "\n";
    }
    if (!syntax.footer.empty()) text += "\n" + wrapped(syntax.footer, 0, 0) + "\n";
    return text;
}

std::string usage_error_text(std::string_view program, std::string_view what) {
    const std::string name(program);
    return name + ": " + std::string(what) + "\nTry '" + name + " --help' for more information.\n";
}

std::string invalid_argument(std::string_view value, std::string_view option) {
    return "invalid argument " + quoted(value) + " for " + quoted(option);
}

CommandLineOption::Take non_empty_into(std::string& target, std::string if_empty) {
    return [&target, if_empty = std::move(if_empty)](const std::string& value) {
        if (value.empty()) return if_empty;
        target = value;
        return std::string();
    };
}

CommandLineOption::Take set_flag(bool& target) {
    return [&target](const std::string&) {
        target = true;
        return std::string();
    };
}

void set_program_name(std::string_view name) {
    running_program_name() = std::string(name);
}

const std::string& program_name() {
    return running_program_name();
}

CommandLineOutcome outcome_of(const CommandLineSyntax& syntax, const CommandLineRead& read,
                              std::string_view version_line) {
    CommandLineOutcome outcome;
    switch (read.ask) {
        case CommandLineRead::Ask::kHelp:
            outcome.output = help_text(syntax);
            break;
        case CommandLineRead::Ask::kVersion:
            outcome.output = std::string(version_line) + "\n";
            break;
        case CommandLineRead::Ask::kWrong:
            outcome.exit_status = kUsageStatus;
            outcome.error = one_line(read.wrong);
            break;
        case CommandLineRead::Ask::kRun:
            outcome.run = true;
            break;
    }
    return outcome;
}

}  // namespace rivo
