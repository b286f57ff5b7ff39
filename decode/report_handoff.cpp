#include "decode/report_handoff.hpp"

#include <string>

#include "base/text.hpp"
#include "decode/status_fields.hpp"
#include "decode/whole_status_screen.hpp"
#include "receiver/lock_states.hpp"

namespace rivo {

std::string receiver_time_text(std::string_view field) {
    return std::string(field.substr(0, field.find('\r')));
}

void hand_over_report(Monitor& m) {
    ++m.reports_drawn;
    if (m.outputs.empty()) return;
    const State& s = m.state;
    StatusReport report;
    report.host_utc_s = m.host.clock.utc_s();
    report.number = m.reports_drawn;
    report.receiver_time =
        receiver_time_text(slice(s.reply_buffer, status_field::kReceiverTimeCut.position,
                                 status_field::kReceiverTimeCut.length));
    // The panel's code is a single-precision number holding one of the states' codes.
    report.lock_code =
        static_cast<int>(whole_in_range(s.status_code, 0, receiver::kHighestLockCode).value_or(0));
    report.status_word = s.status_word;
    report.pps_text = s.pps_text;
    report.raw_pps_ns = s.raw_pps;
    report.smoothed_pps_ns = s.smoothed_pps;
    report.efc_text = s.efc_text;
    report.efc_value = s.efc_value;
    report.track_text = s.track_text;
    report.view_text = s.view_text;
    report.track_count = s.track_count;
    report.view_count = s.view_count;
    report.smoothed_track = s.smoothed_track;
    report.smoothed_view = s.smoothed_view;
    report.update_interval_s = s.update_interval;
    // Nothing of a hang-up or a failed read may lie inside the reply, however whole it looks.
    const bool unbroken = m.line_events == m.line_events_at_reply_start &&
                          m.host.serial.hang_ups() == m.hang_ups_seen;
    report.complete = unbroken && holds_whole_status_screen(s.reply_buffer);
    for (ReportOutput* output : m.outputs) output->publish(report, m.host.screen);
}

}  // namespace rivo
