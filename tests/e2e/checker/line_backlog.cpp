#include "tests/e2e/checker/line_backlog.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include "sim/receiver.hpp"
#include "sim/status_screen.hpp"

namespace rivo::testing {

namespace {

struct Push {
    double at_s;
    long long bytes;
    bool paced;
};

// Bytes the receiver sends for one received command: its echo, then CR LF, the answer and
// the prompt once the carriage return has come.
std::vector<Push> pushes_for(const ByteRecordSummary& record, sim::Scenario scenario,
                             std::uint64_t seed) {
    sim::ReceiverConfig config;
    config.scenario = scenario;
    config.seed = seed;
    sim::Receiver receiver(config);
    const auto prompt = static_cast<long long>(sim::Receiver::kPrompt.size());
    std::vector<Push> pushes;
    for (const RecordedCommand& command : record.commands) {
        // The echo goes out as the bytes come; timing them all at the first byte is close
        // enough for a backlog measured in seconds.
        pushes.push_back({command.first_s, static_cast<long long>(command.text.size()), true});
        if (command.end_s < 0) continue;
        long long answer = prompt;
        if (command.text == sim::Receiver::kStatusQuery) {
            answer += static_cast<long long>(receiver.status_screen_at(command.end_s).size());
        } else if (command.text == sim::Receiver::kEfcQuery) {
            answer += static_cast<long long>(
                sim::efc_answer(receiver.reading_at(command.end_s).efc).size());
        }
        pushes.push_back({command.end_s, 2 + answer, true});
    }
    return pushes;
}

}  // namespace

double line_free_after(const ByteRecordSummary& record, sim::Scenario scenario, std::uint64_t seed,
                       const LineFault& fault, double byte_time_s) {
    std::vector<Push> pushes = pushes_for(record, scenario, seed);
    pushes.push_back({fault.at_s, fault.bytes, fault.paced});
    std::stable_sort(pushes.begin(), pushes.end(),
                     [](const Push& a, const Push& b) { return a.at_s < b.at_s; });
    double busy_until_s = 0;
    for (const Push& push : pushes) {
        if (push.at_s > fault.at_s && push.at_s > busy_until_s) return busy_until_s;
        const double start_s = std::max(push.at_s, busy_until_s);
        busy_until_s = start_s + (push.paced ? static_cast<double>(push.bytes) * byte_time_s : 0);
    }
    return std::max(busy_until_s, fault.at_s);
}

}  // namespace rivo::testing
