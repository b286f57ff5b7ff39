#include "core/poll_scheduler.hpp"

#include "display/chart_layout.hpp"
#include "base/text.hpp"
#include "link/command_sender.hpp"
#include "receiver/commands.hpp"

namespace rivo {

namespace {

class SchedulerRunning {
  public:
    explicit SchedulerRunning(Monitor& m) : m_(m) { m_.scheduler_running = true; }
    ~SchedulerRunning() { m_.scheduler_running = false; }
    SchedulerRunning(const SchedulerRunning&) = delete;
    SchedulerRunning& operator=(const SchedulerRunning&) = delete;

  private:
    Monitor& m_;
};

void check_point(Monitor& m) {
    if (m.heartbeat != nullptr) m.heartbeat->beat();
    // A reply being handled is shown once it is complete, not half drawn: a present in the
    // middle would hold back the finished picture by a whole frame.
    if (m.state.reply_complete != 0) m.host.console.present(m.host.screen);
    if (m.scheduler_running || m.sender_busy || !m.timer.is_on()) return;
    if (!m.timer.take_expiry()) return;
    SchedulerRunning running(m);
    poll_scheduler(m);
}

}  // namespace

void poll_scheduler(Monitor& m) {
    State& s = m.state;
    bool busy = false;
    m.flow.step([&] { busy = s.reply_complete == 0; });
    if (busy) return;
    m.flow.step([&] {
        const long long toggle =
            whole_in_range(s.query_toggle + 1.0, -(1LL << 40), 1LL << 40).value_or(0);
        s.query_toggle = static_cast<float>(toggle & 1);
    });
    bool efc = false;
    m.flow.step([&] { efc = s.query_toggle == 1; });
    if (efc) {
        m.flow.step([&] { s.command_text = receiver::kEfcQuery; });
        m.flow.step([&] { send_command(m); });
        return;
    }
    m.flow.step([&] { s.chart_column = to_single(s.chart_column + chart::kColumnStep); });
    m.flow.step_if([&] { return s.chart_column == chart::kWrapColumn; },
                   [&] {
                       m.flow.step([&] { s.chart_column = chart::kLeft; });
                       m.flow.step([&] { s.chart_wrapped = 1; });
                   });
    m.flow.step([&] { s.command_text = receiver::kStatusQuery; });
    m.flow.step([&] { send_command(m); });
}

void install_check_points(Monitor& m) {
    m.flow.set_check_point([&m] { check_point(m); });
}

}  // namespace rivo
