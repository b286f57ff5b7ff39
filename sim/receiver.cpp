#include "sim/receiver.hpp"

#include "sim/status_screen.hpp"

namespace rivo::sim {

namespace {
constexpr unsigned char kCarriageReturn = 13;
constexpr unsigned char kLineFeed = 10;
constexpr std::string_view kLineEnd = "\r\n";

std::string_view trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

// Text for a long line: letters, digits and a few signs, so it can never hold a prompt or
// any other marker the monitor looks for.
constexpr std::string_view kLineAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.-+";
}  // namespace

Receiver::Receiver(const ReceiverConfig& config)
    : config_(config),
      conditions_(config.scenario, config.seed),
      fault_random_(config.seed ^ 0x5eed'fa17'0000'0001ULL) {}

Reading Receiver::reading_at(double now_s) {
    conditions_.advance_to(now_s);
    return conditions_.reading();
}

std::string Receiver::status_screen_at(double now_s) {
    return status_screen(reading_at(now_s),
                         {config_.switched_on_unix_s, scenario_name(config_.scenario)});
}

std::string Receiver::on_byte(unsigned char byte, double now_s) {
    if (silent_at(now_s) || byte == kLineFeed) return {};
    if (byte != kCarriageReturn) {
        if (command_.size() < kLongestCommand) {
            command_.push_back(static_cast<char>(byte));
        } else {
            command_too_long_ = true;
        }
        return std::string(1, static_cast<char>(byte));
    }
    std::string reply(kLineEnd);
    reply += command_too_long_ ? std::string(kErrorPrompt) : answer(trimmed(command_), now_s);
    command_.clear();
    command_too_long_ = false;
    return reply;
}

std::string Receiver::answer(std::string_view command, double now_s) {
    // An empty line just gets a fresh prompt, as at any command shell.
    if (command.empty() || command == kClear) return std::string(kPrompt);
    if (command == kStatusQuery) return status_screen_at(now_s) + std::string(kPrompt);
    if (command == kEfcQuery) return efc_answer(reading_at(now_s).efc) + std::string(kPrompt);
    return std::string(kErrorPrompt);
}

void Receiver::hang_up() {
    command_.clear();
    command_too_long_ = false;
}

Emission Receiver::inject(FaultKind kind, long long amount, double now_s) {
    const auto count = static_cast<std::size_t>(amount < 0 ? 0 : amount);
    Emission out;
    switch (kind) {
        case FaultKind::noise:
            for (std::size_t i = 0; i < count; ++i) {
                out.bytes.push_back(static_cast<char>(fault_random_.below(256)));
            }
            break;
        case FaultKind::long_line:
            for (std::size_t i = 0; i < count; ++i) {
                out.bytes.push_back(kLineAlphabet[fault_random_.below(kLineAlphabet.size())]);
            }
            out.bytes += kLineEnd;
            break;
        case FaultKind::burst: {
            // A receiver dumping its screen over and over, all at once.
            const std::string screen = status_screen_at(now_s);
            while (out.bytes.size() < count) out.bytes += screen;
            out.bytes.resize(count);
            out.paced = false;
            break;
        }
        case FaultKind::silence:
            silent_until_s_ = now_s + static_cast<double>(amount);
            break;
        case FaultKind::hang_up:
            hang_up();
            break;
    }
    return out;
}

}  // namespace rivo::sim
