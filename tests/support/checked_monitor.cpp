#include "tests/support/checked_monitor.hpp"

#include "core/monitor_program.hpp"
#include "base/failure.hpp"
#include "link/reply_gathering.hpp"

namespace rivo::testing {

CheckedMonitor::CheckedMonitor(const std::string& settings_bytes,
                               double start_seconds_since_midnight)
    : FakeHost(start_seconds_since_midnight) {
    files.put(host.settings_path, settings_bytes);
    // The key poll action is the world outside: it gets its turn at least every kWorldStepS
    // of fake time, however long the monitor would sleep, and the run stops at its time
    // limit, not a wait later.
    set_longest_wait(kWorldStepS);
    console.set_present_hook([this] {
        ++check_points_;
        check_record(false);
        stop_if_due();
    });
    console.set_poll_hook([this] {
        check_record(true);
        stop_if_due();
        if (key_poll_action_) key_poll_action_();
        stop_if_due();
    });
}

int CheckedMonitor::run(double limit_s) {
    limit_s_ = limit_s;
    end_waits_at(limit_s);
    return run_monitor(monitor, errors);
}

void CheckedMonitor::check_record(bool at_key_poll) {
    if (!monitor.flow.recovery_installed()) return;
    const State& s = monitor.state;
    const auto broken = [this](const char* rule) {
        broken_ = rule;
        throw ProgramEnd{kStopped};
    };
    if (s.reply_buffer.size() > kReplyBufferLimit) broken("reply buffer past its bound");
    if (!(s.chart_column >= 3 && s.chart_column <= 639)) broken("chart column outside 3..639");
    if (s.query_toggle != 0 && s.query_toggle != 1) broken("query toggle neither 0 nor 1");
    if (s.reply_complete != 0 && s.reply_complete != 1) broken("reply-complete flag not 0 or 1");
    if (at_key_poll && s.reply_complete != 1) broken("reply-complete flag 0 at a key poll");
    if (check_points_ > kMostCheckPoints) broken("too many check points: the run does not end");
}

void CheckedMonitor::stop_if_due() {
    if (clock.now() >= limit_s_) throw ProgramEnd{kStopped};
}

}  // namespace rivo::testing
