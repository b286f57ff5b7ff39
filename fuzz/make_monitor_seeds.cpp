// Writes the seed scripts of fuzz_monitor: exchanges recorded from the receiver model, timed
// as the monitor polls at update interval 12 (every 3 s), some with faults and keys between.
// Each holds as few exchanges as show its case, mostly an EFC answer, a status answer and the
// EFC answer whose echoed line end lets the monitor act on the status answer (a prompt has no
// line end of its own): a run costs in proportion to the bytes the monitor receives, about two
// kilobytes a status answer, and the fuzzer joins short inputs into longer ones where that
// reaches further (no longer than the longest seed at first, so that one long seed alone
// halved the rate).
// Usage: make_monitor_seeds FOLDER
#include <cstdio>
#include <fstream>
#include <string>
#include <string_view>

#include "sim/receiver.hpp"
#include "tests/support/monitor_byte_script.hpp"

namespace {

using rivo::sim::Receiver;
using rivo::testing::ByteScriptWriter;
using Far = ByteScriptWriter::FarEnd;

// What the receiver sends back for one command sent at a time: echo, answer, prompt.
std::string answer_to(Receiver& receiver, std::string_view command, double at_s) {
    std::string sent;
    for (char c : std::string(command) + "\r") {
        sent += receiver.on_byte(static_cast<unsigned char>(c), at_s);
    }
    return sent;
}

// The clear command's exchange, then `polls` queries every 3 s, EFC first, each answer put on
// the line right after its query went out. `between` adds events after each answer.
template <class Between>
void record_polls(ByteScriptWriter& w, Receiver& receiver, double start_s, int polls,
                  Between between) {
    w.arrive(answer_to(receiver, Receiver::kClear, start_s));
    for (int k = 1; k <= polls; ++k) {
        w.advance_s(3);
        const std::string_view query = k % 2 == 1 ? Receiver::kEfcQuery : Receiver::kStatusQuery;
        w.arrive(answer_to(receiver, query, start_s + 3.0 * k));
        between(k);
    }
}

void write(const std::string& folder, const char* name, const ByteScriptWriter& w) {
    std::ofstream(folder + "/" + name, std::ios::binary) << w.bytes();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_monitor_seeds FOLDER\n");
        return 2;
    }
    const std::string folder = argv[1];
    const auto nothing = [](int) {};

    {
        Receiver receiver({});
        ByteScriptWriter w(12, 0, Far::none);
        record_polls(w, receiver, 0, 3, nothing);
        write(folder, "steady_exchanges", w);
    }
    {
        rivo::sim::ReceiverConfig config;
        config.scenario = rivo::sim::Scenario::power_up;
        Receiver receiver(config);
        ByteScriptWriter w(12, 1, Far::none);
        record_polls(w, receiver, 300, 3, nothing);
        write(folder, "power_up_exchanges", w);
    }
    {
        Receiver receiver({});
        ByteScriptWriter w(12, 0, Far::none);
        // The faults after the first three answers, then a status answer to recover on.
        record_polls(w, receiver, 0, 5, [&](int k) {
            if (k == 1) w.arrive_paced("\x93\x07garbage scpi\r\n\xff\x00noise");
            if (k == 1) w.line_error('s').line_error('\n');
            if (k == 2) w.repeat('x', 40000);
            if (k == 3) w.repeat('\r', 6000);
        });
        write(folder, "exchanges_with_faults", w);
    }
    {
        Receiver receiver({});
        ByteScriptWriter w(12, 0, Far::none);
        record_polls(w, receiver, 0, 3, [&](int k) {
            if (k == 1) w.type("s1e99\r\b\b30\r");
            if (k == 3) w.type("s12.5 \r");
        });
        write(folder, "exchanges_with_speed_entries", w);
    }
    {
        // Warming up (model byte 1: power-up, from switch-on), a stray prompt, a new interval.
        ByteScriptWriter w(12, 3, Far::receiver_model, 1);
        w.advance_s(20).arrive("\r\nscpi>\r\n").advance_s(10).type("s20\r").advance_s(30);
        write(folder, "receiver_model", w);
    }
    {
        // Holding over (model byte 14: holdover, on for 900 s), at the line's own pace.
        ByteScriptWriter w(12, 0, Far::receiver_model, 14);
        w.advance_s(40);
        write(folder, "receiver_model_in_holdover", w);
    }
    {
        Receiver receiver({});
        ByteScriptWriter w(12, 0, Far::echo);
        for (int k = 1; k <= 2; ++k) {
            w.advance_s(3);
            const std::string screen = receiver.status_screen_at(3.0 * k);
            w.arrive(k % 2 == 1 ? screen + "scpi>" : std::string(" +1234\r\nscpi>"));
        }
        write(folder, "echo_with_answers", w);
    }
    return 0;
}
