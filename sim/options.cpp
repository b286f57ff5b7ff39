#include "sim/options.hpp"

#include <charconv>

#include "base/command_line.hpp"
#include "base/text.hpp"

namespace rivo::sim {

namespace {
constexpr long long kSlowest_bps = 50;
constexpr long long kFastest_bps = 4'000'000;
constexpr double kLongestRun_s = 366.0 * 86400;

template <typename Number>
bool read_number(const std::string& text, Number& value) {
    const char* end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, value);
    return !text.empty() && result.ec == std::errc() && result.ptr == end;
}

std::vector<CommandLineOption> sim_options(Options& o) {
    return {
        {"--link", "PATH",
         "put the symlink here (an existing symlink is replaced, any other file is left alone "
         "and refused); default: a fresh temporary folder /tmp/rivo-sim.XXXXXX/ttyRIVO",
         non_empty_into(o.link_path, "--link needs a path")},
        {"--scenario", "NAME", "steady, power-up, holdover or satellites (default steady)",
         [&o](const std::string& value) -> std::string {
             const auto scenario = scenario_named(value);
             if (!scenario) {
                 return "unknown scenario \"" + value + "\"; choose one of " +
                        std::string(scenario_names());
             }
             o.scenario = *scenario;
             return "";
         }},
        {"--seed", "N", "seed of the scenario's randomness (default 1)",
         [&o](const std::string& value) -> std::string {
             if (read_number(value, o.seed)) return "";
             return "--seed needs a whole number from 0 to 18446744073709551615";
         }},
        {"--speed", "BPS", "line speed; output is paced at BPS/10 bytes a second (default 9600)",
         [&o](const std::string& value) -> std::string {
             if (read_number(value, o.speed_bps) && o.speed_bps >= kSlowest_bps &&
                 o.speed_bps <= kFastest_bps) {
                 return "";
             }
             return "--speed needs bits per second from " + std::to_string(kSlowest_bps) + " to " +
                    std::to_string(kFastest_bps);
         }},
        {"--record", "FILE",
         "append a session record of the whole exchange to FILE, in the format of rivo-monitor "
         "--record (see rivo-monitor(1))",
         non_empty_into(o.record_path, "--record needs a file name")},
        {"--record-bytes", "FILE",
         "log every byte received, one line each: seconds since start, then the byte in hex",
         non_empty_into(o.byte_record_path, "--record-bytes needs a file name")},
        {"--record-sent", "FILE",
         "log every byte sent, one line each: CLOCK_MONOTONIC seconds when it was written, then "
         "the byte in hex",
         non_empty_into(o.sent_record_path, "--record-sent needs a file name")},
        {"--replay", "FILE",
         "answer as the receiver did in this session record: each command the monitor sends "
         "gets the bytes recorded after it, at the recorded pace; silent at the end",
         non_empty_into(o.replay_path, "--replay needs a file name")},
        {"--loop", "", "with --replay: start the session over at its end", set_flag(o.loop)},
        {"--fault", "KIND@SECONDS[:N]",
         "inject a fault SECONDS after start (repeatable): noise@T:N N random bytes (default "
         "500); longline@T:N a line of N characters, no prompt (40000); burst@T:N N bytes at "
         "once, unpaced (6000); silence@T:N no echo and no answers for N seconds (60); "
         "hangup@T:N close the terminal, reopen it N seconds later at the same link path (5)",
         [&o](const std::string& value) -> std::string {
             FaultParse parsed = parse_fault(value);
             if (!parsed.fault) return parsed.error;
             o.faults.push_back(*parsed.fault);
             return "";
         },
         true},
        {"--start-at", "SECONDS",
         "the receiver has been switched on for this long when the simulator starts, so a "
         "scenario can be joined where it changes (e.g. --scenario holdover --start-at 840: "
         "holdover one minute later); default 0. Fault times and --duration still count from "
         "the simulator's start",
         [&o](const std::string& value) -> std::string {
             if (read_number(value, o.start_at_s) && o.start_at_s >= 0 &&
                 o.start_at_s <= kLongestRun_s) {
                 return "";
             }
             return "--start-at needs seconds from 0 to " +
                    std::to_string(static_cast<long long>(kLongestRun_s));
         }},
        {"--duration", "SECONDS", "stop after this long (default 0: run until SIGINT/SIGTERM)",
         [&o](const std::string& value) -> std::string {
             if (read_number(value, o.duration_s) && o.duration_s >= 0 &&
                 o.duration_s <= kLongestRun_s) {
                 return "";
             }
             return "--duration needs seconds from 0 to " +
                    std::to_string(static_cast<long long>(kLongestRun_s));
         }},
    };
}

CommandLineSyntax sim_syntax(Options& o) {
    return {"rivo-sim",
            "Simulates a GPS-disciplined reference receiver on a pseudo-terminal and prints the "
            "path of a symlink to it (one line), which a monitor can open as its serial port.",
            "See rivo-sim(1).", sim_options(o), false};
}

}  // namespace

std::string version_text() {
    return std::string("rivo-sim ") + RIVO_VERSION + "\n";
}

std::string usage_text() {
    Options unused;
    return help_text(sim_syntax(unused));
}

OptionsParse parse_options(const std::vector<std::string>& args) {
    Options options;
    const CommandLineRead read = read_command_line(sim_syntax(options), args);
    switch (read.ask) {
        case CommandLineRead::Ask::kHelp:
            options.help = true;
            break;
        case CommandLineRead::Ask::kVersion:
            options.version = true;
            break;
        case CommandLineRead::Ask::kWrong:
            return {std::nullopt, one_line(read.wrong)};
        case CommandLineRead::Ask::kRun:
            if (options.loop && options.replay_path.empty()) {
                return {std::nullopt, "--loop needs --replay"};
            }
            break;
    }
    return {options, ""};
}

}  // namespace rivo::sim
