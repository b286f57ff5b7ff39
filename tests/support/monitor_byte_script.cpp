#include "tests/support/monitor_byte_script.hpp"

#include <algorithm>
#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include "base/failure.hpp"
#include "host/receive_queue.hpp"
#include "base/text.hpp"
#include "sim/receiver.hpp"
#include "tests/support/checked_monitor.hpp"
#include "tests/support/paced_line.hpp"
#include "tests/support/sim_link.hpp"

namespace rivo::testing {

namespace {

constexpr const char* kDelayTexts[] = {"0", "0.001", "0.01", "0.05"};
// After the script: one poll cycle (an EFC and a status query, two timer periods), so that what
// is on its way is handled and one more exchange follows, and no longer than this.
constexpr double kLongestTailS = 30;
constexpr double kLongestRunS = 900;
constexpr double kEarliestQuitS = 120;
constexpr double kPacedByteS = 10.0 / 9600;
constexpr unsigned char kCloseCode = 19;

// The key texts of event 5, by code; the window close (19) has none.
constexpr const char* kKeys[] = {"0", "1",  "2",  "3",    "4", "5",   "6", "7", "8", "9",
                                 "s", "\r", "\b", "\x1b", "S", "\0;", " ", ".", "e"};
constexpr std::size_t kKeyCodes = 20;

// Takes the script front to back; past its end every byte reads as 0.
class ScriptReader {
  public:
    explicit ScriptReader(std::string_view script) : script_(script) {}

    bool used_up() const { return at_ >= script_.size(); }
    unsigned char byte() { return used_up() ? 0 : static_cast<unsigned char>(script_[at_++]); }
    std::size_t word() {
        const std::size_t low = byte();
        return low | (static_cast<std::size_t>(byte()) << 8);
    }
    std::string_view take(std::size_t n) {
        const std::size_t from = std::min(at_, script_.size());
        const std::string_view taken = script_.substr(from, n);
        at_ = from + taken.size();
        return taken;
    }

  private:
    std::string_view script_;
    std::size_t at_ = 0;
};

std::string settings_text(unsigned char interval_byte, unsigned char delay_byte) {
    return "1\r\n9600\r\n" + std::to_string(interval_byte % 48) + "\r\n" +
           kDelayTexts[delay_byte % 4] + "\r\n0\r\n";
}

// The receiver model of a model byte: its scenario, how long it has been on when the run
// starts, and its random seed.
constexpr double kModelStartStepS = 300;

double model_start_at_s(unsigned char model_byte) {
    return kModelStartStepS * (model_byte / 4 % 8);
}

sim::ReceiverConfig model_config(unsigned char model_byte) {
    sim::ReceiverConfig config;
    constexpr sim::Scenario kScenarios[] = {sim::Scenario::steady, sim::Scenario::power_up,
                                            sim::Scenario::holdover, sim::Scenario::satellites};
    config.scenario = kScenarios[model_byte % 4];
    config.seed = 1 + model_byte / 32;
    return config;
}

// The receiver of a model byte, its inner state moved on to its start: the same for every run
// of that byte, and made once, as moving a receiver on by half an hour costs more than a run.
// Runs may happen in more than one thread.
sim::Receiver started_model(unsigned char model_byte) {
    static std::mutex mutex;
    static std::map<unsigned char, sim::Receiver> started;
    const std::lock_guard<std::mutex> lock(mutex);
    auto at = started.find(model_byte);
    if (at == started.end()) {
        sim::Receiver receiver(model_config(model_byte));
        receiver.reading_at(model_start_at_s(model_byte));
        at = started.emplace(model_byte, std::move(receiver)).first;
    }
    return at->second;
}

// Plays one event of the script on the monitor's line, clock and keyboard.
class EventPlayer {
  public:
    EventPlayer(ScriptReader& reader, CheckedMonitor& m, ScriptRun& run)
        : reader_(reader), m_(m), run_(run) {}

    // The next event is due at the first key poll; once the script is used up, the run's end.
    double next_turn_s() const {
        if (!reader_.used_up() || !tail_end_s_) return m_.clock.now();
        return *tail_end_s_;
    }

    void play_next() {
        if (reader_.used_up()) {
            if (!tail_end_s_) tail_end_s_ = m_.clock.now() + tail_s();
            if (m_.clock.now() >= *tail_end_s_) throw ProgramEnd{CheckedMonitor::kStopped};
            return;
        }
        switch (reader_.byte() % 8) {
            case 0:
                m_.serial.arrive(reader_.take(reader_.byte() + 1u));
                break;
            case 1:
                arrive_at_once(reader_.take(reader_.word()));
                break;
            case 2:
                m_.serial.arrive_paced(reader_.take(reader_.byte() + 1u), kPacedByteS);
                break;
            case 3:
                m_.clock.advance(reader_.byte() / 10.0);
                break;
            case 4:
                m_.serial.arrive_with_line_error(reader_.byte());
                break;
            case 5:
                type_key(reader_.byte());
                break;
            case 6: {
                const std::size_t count = reader_.word();
                arrive_at_once(
                    std::string(std::min(count, kMostAtOnce), static_cast<char>(reader_.byte())));
                break;
            }
            default:
                m_.clock.advance(reader_.byte() / 1000.0);
                break;
        }
    }

  private:
    // Bytes that arrive at one moment are delivered together, and those past the room in the
    // receive queue are dropped: past a full queue and one byte more (the overflow), the rest
    // would change nothing the monitor sees, so they are not put on the line one by one.
    static constexpr std::size_t kMostAtOnce = ReceiveQueue::kCapacity + 1;
    void arrive_at_once(std::string_view bytes) { m_.serial.arrive(bytes.substr(0, kMostAtOnce)); }

    double tail_s() const {
        const PollTimer& timer = m_.monitor.timer;
        return timer.has_period() ? std::min(2 * timer.period_s(), kLongestTailS) : kLongestTailS;
    }

    void type_key(unsigned char byte) {
        const unsigned char code = byte % kKeyCodes;
        const bool quits = code == kCloseCode || key_for_code(code) == "\x1b";
        if (quits && m_.clock.now() < kEarliestQuitS) return;
        if (quits) run_.quit_typed = true;
        if (code == kCloseCode) {
            m_.console.request_close();
        } else {
            m_.console.type(key_for_code(code));
        }
    }

    ScriptReader& reader_;
    CheckedMonitor& m_;
    ScriptRun& run_;
    std::optional<double> tail_end_s_;
};

}  // namespace

std::string key_for_code(unsigned char code) {
    if (code >= std::size(kKeys)) return {};
    return code == 15 ? std::string("\0;", 2) : std::string(kKeys[code]);
}

ScriptRun run_byte_script(std::string_view script) {
    ScriptReader reader(script);
    const unsigned char interval_byte = reader.byte();
    const unsigned char delay_byte = reader.byte();
    const unsigned char far_end = reader.byte() % 3;
    const unsigned char model_byte = reader.byte();

    ScriptRun run;
    CheckedMonitor m(settings_text(interval_byte, delay_byte));
    // Nothing here reads back what the monitor wrote; the far ends hear it as it goes.
    m.serial.keep_written(false);
    std::unique_ptr<PacedLine> echo;
    std::unique_ptr<SimLink> model;
    if (far_end == 1) {
        echo = std::make_unique<PacedLine>(m.serial, m.clock, 0, [&echo](unsigned char byte) {
            echo->send_at_once(byte == '\r' ? std::string_view("\r\n")
                                            : std::string_view(reinterpret_cast<char*>(&byte), 1));
        });
    } else if (far_end == 2) {
        model = std::make_unique<SimLink>(m.serial, m.clock, started_model(model_byte),
                                          model_start_at_s(model_byte));
    }
    EventPlayer player(reader, m, run);
    m.set_key_poll_action([&player] { player.play_next(); });
    // The world jumps from one event to the next: the script's events come one at each key
    // poll with no fake time between them unless an event moves it on, and once the script is
    // used up the monitor sleeps as long as it likes until the run's end.
    m.set_longest_wait(FakeHost::kNever);
    m.set_next_turn([&player] { return player.next_turn_s(); });
    run.status = m.run(kLongestRunS);
    run.broken = m.broken();
    run.end_s = m.clock.now();
    run.check_points = m.check_points();
    run.track_text = m.monitor.state.track_text;
    run.status_code = m.monitor.state.status_code;
    return run;
}

ByteScriptWriter::ByteScriptWriter(int interval_s, int delay_index, FarEnd far_end,
                                   int model_byte) {
    bytes_.push_back(static_cast<char>(interval_s));
    bytes_.push_back(static_cast<char>(delay_index));
    bytes_.push_back(static_cast<char>(far_end));
    bytes_.push_back(static_cast<char>(model_byte));
}

ByteScriptWriter& ByteScriptWriter::arrive(std::string_view bytes) {
    while (!bytes.empty()) {
        const std::size_t n = std::min<std::size_t>(bytes.size(), 0xFFFF);
        bytes_.push_back(1);
        bytes_.push_back(static_cast<char>(n & 0xFF));
        bytes_.push_back(static_cast<char>(n >> 8));
        bytes_.append(bytes.substr(0, n));
        bytes.remove_prefix(n);
    }
    return *this;
}

ByteScriptWriter& ByteScriptWriter::arrive_paced(std::string_view bytes) {
    while (!bytes.empty()) {
        const std::size_t n = std::min<std::size_t>(bytes.size(), 256);
        bytes_.push_back(2);
        bytes_.push_back(static_cast<char>(n - 1));
        bytes_.append(bytes.substr(0, n));
        bytes.remove_prefix(n);
    }
    return *this;
}

ByteScriptWriter& ByteScriptWriter::advance_s(double seconds) {
    long long tenths = whole_in_range(seconds * 10, 0, 10'000'000).value_or(0);
    while (tenths > 0) {
        const long long step = std::min(tenths, 255LL);
        bytes_.push_back(3);
        bytes_.push_back(static_cast<char>(step));
        tenths -= step;
    }
    return *this;
}

ByteScriptWriter& ByteScriptWriter::line_error(unsigned char byte) {
    bytes_.push_back(4);
    bytes_.push_back(static_cast<char>(byte));
    return *this;
}

ByteScriptWriter& ByteScriptWriter::type(std::string_view keys) {
    for (char key : keys) {
        for (unsigned char code = 0; code < std::size(kKeys); ++code) {
            if (key_for_code(code) == std::string(1, key)) {
                bytes_.push_back(5);
                bytes_.push_back(static_cast<char>(code));
                break;
            }
        }
    }
    return *this;
}

ByteScriptWriter& ByteScriptWriter::repeat(unsigned char byte, int count) {
    while (count > 0) {
        const int n = std::min(count, 0xFFFF);
        bytes_.push_back(6);
        bytes_.push_back(static_cast<char>(n & 0xFF));
        bytes_.push_back(static_cast<char>(n >> 8));
        bytes_.push_back(static_cast<char>(byte));
        count -= n;
    }
    return *this;
}

}  // namespace rivo::testing
