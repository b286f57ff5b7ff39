#include "sim/options.hpp"

#include <charconv>
#include <string_view>

namespace rivo::sim {

namespace {
constexpr long long kSlowest_bps = 50;
constexpr long long kFastest_bps = 4'000'000;
constexpr double kLongestRun_s = 366.0 * 86400;

template <typename Number>
bool read_whole(const std::string& text, Number& value) {
    const char* end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, value);
    return !text.empty() && result.ec == std::errc() && result.ptr == end;
}

bool read_seconds(const std::string& text, double& value) {
    const char* end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, value);
    return !text.empty() && result.ec == std::errc() && result.ptr == end;
}
}  // namespace

std::string usage_text() {
    return "Usage: rivo-sim [options]\n"
           "Simulates a GPS-disciplined reference receiver on a pseudo-terminal and prints the\n"
           "path of a symlink to it (one line), which a monitor can open as its serial port.\n"
           "\n"
           "  --link PATH          put the symlink here (an existing symlink is replaced, any\n"
           "                       other file is left alone and refused); default: a fresh\n"
           "                       temporary folder /tmp/rivo-sim.XXXXXX/ttyRIVO\n"
           "  --scenario NAME      steady, power-up, holdover or satellites (default steady)\n"
           "  --seed N             seed of the scenario's randomness (default 1)\n"
           "  --speed BPS          line speed; output is paced at BPS/10 bytes a second\n"
           "                       (default 9600)\n"
           "  --record FILE        log every byte received, one line each:\n"
           "                       seconds since start, then the byte in hex\n"
           "  --record-sent FILE   log every byte sent, one line each: CLOCK_MONOTONIC\n"
           "                       seconds when it was written, then the byte in hex\n"
           "  --fault KIND@SECONDS[:N]\n"
           "                       inject a fault SECONDS after start (repeatable):\n"
           "                       noise@T:N     N random bytes (default 500)\n"
           "                       longline@T:N  a line of N characters, no prompt (40000)\n"
           "                       burst@T:N     N bytes at once, unpaced (6000)\n"
           "                       silence@T:N   no echo and no answers for N seconds (60)\n"
           "                       hangup@T:N    close the terminal, reopen it N seconds\n"
           "                                     later at the same link path (5)\n"
           "  --duration SECONDS   stop after this long (default 0: run until SIGINT/SIGTERM)\n"
           "  --help               show this text\n";
}

OptionsParse parse_options(const std::vector<std::string>& args) {
    Options options;
    auto failure = [](std::string message) {
        return OptionsParse{std::nullopt, std::move(message)};
    };

    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string name = args[i];
        std::optional<std::string> value;
        if (const auto equals = name.find('=');
            name.rfind("--", 0) == 0 && equals != std::string::npos) {
            value = name.substr(equals + 1);
            name = name.substr(0, equals);
        }
        if (name == "--help" || name == "-h") {
            options.help = true;
            continue;
        }
        const bool known = name == "--link" || name == "--scenario" || name == "--seed" ||
                           name == "--speed" || name == "--record" || name == "--record-sent" ||
                           name == "--fault" || name == "--duration";
        if (!known) return failure("unknown option \"" + name + "\" (see --help)");
        if (!value) {
            if (i + 1 >= args.size()) return failure(name + " needs a value (see --help)");
            value = args[++i];
        }
        const std::string& text = *value;

        if (name == "--link") {
            if (text.empty()) return failure("--link needs a path");
            options.link_path = text;
        } else if (name == "--scenario") {
            const auto scenario = scenario_named(text);
            if (!scenario) {
                return failure("unknown scenario \"" + text + "\"; choose one of " +
                               std::string(scenario_names()));
            }
            options.scenario = *scenario;
        } else if (name == "--seed") {
            if (!read_whole(text, options.seed)) {
                return failure("--seed needs a whole number from 0 to 18446744073709551615");
            }
        } else if (name == "--speed") {
            if (!read_whole(text, options.speed_bps) || options.speed_bps < kSlowest_bps ||
                options.speed_bps > kFastest_bps) {
                return failure("--speed needs bits per second from " +
                               std::to_string(kSlowest_bps) + " to " +
                               std::to_string(kFastest_bps));
            }
        } else if (name == "--record") {
            if (text.empty()) return failure("--record needs a file name");
            options.record_path = text;
        } else if (name == "--record-sent") {
            if (text.empty()) return failure("--record-sent needs a file name");
            options.sent_record_path = text;
        } else if (name == "--fault") {
            FaultParse parsed = parse_fault(text);
            if (!parsed.fault) return failure(parsed.error);
            options.faults.push_back(*parsed.fault);
        } else if (name == "--duration") {
            if (!read_seconds(text, options.duration_s) ||
                !(options.duration_s >= 0 && options.duration_s <= kLongestRun_s)) {
                return failure("--duration needs seconds from 0 to " +
                               std::to_string(static_cast<long long>(kLongestRun_s)));
            }
        }
    }
    return {options, ""};
}

}  // namespace rivo::sim
