#include "core/status_report.hpp"

#include "base/text.hpp"
#include "decode/report_handoff.hpp"
#include "decode/status_decoder.hpp"
#include "display/chart_layout.hpp"
#include "display/chart_scroll.hpp"
#include "display/report_drawing.hpp"
#include "display/sky_plot.hpp"
#include "host/trace.hpp"

namespace rivo {

void status_report(Monitor& m) {
    State& s = m.state;
    Screen& screen = m.host.screen;

    m.flow.step([&] { remember_cursor(screen, s); });
    m.flow.step([&] { decode_pps(s); });
    m.flow.step([&] { print_pps(screen, s); });
    m.flow.step([&] { put_pps_point(screen, s); });
    m.flow.step_if([&] { return pps_beyond_fine_scale(s); },
                   [&] { put_compressed_pps_point(screen, s); });
    m.flow.step([&] { decode_lock_state(s); });
    m.flow.step([&] { use_status_colour(screen, s); });
    m.flow.step([&] { print_status(screen, s); });
    m.flow.step_if([&] { return lock_mark_due(s); }, [&] { put_lock_mark(screen, s); });
    // The track count's colour is chosen before it is decoded, in the same step.
    m.flow.step([&] {
        use_track_colour(screen);
        decode_track(s);
        print_track(screen, s);
    });
    m.flow.step([&] {
        decode_view(s);
        print_view(screen, s);
    });
    m.flow.step([&] { put_satellite_bar(screen, s); });
    // The panel shows the last EFC answer's text before its value is decoded from it.
    m.flow.step([&] { print_efc(screen, s); });
    m.flow.step([&] { decode_efc(s); });
    m.flow.step([&] { put_efc_fine_point(screen, s); });
    m.flow.step_if([&] { return efc_coarse_column(s); }, [&] { put_efc_coarse_point(screen, s); });
    m.flow.step([&] { print_position(screen, s); });
    m.flow.step([&] { print_health(screen, s); });
    m.flow.step([&] { restore_cursor(screen, s); });
    m.flow.step([&] { sky_plot_update(m); });
    m.flow.step_if([&] { return s.chart_column > chart::kScrollAbove; }, [&] { chart_scroll(m); });
    // The reply is handled: the scheduler may send again.
    m.flow.step([&] { s.reply_complete = to_single(1); });
    // No check point here: handing the report over must not move the flow's timing.
    hand_over_report(m);
    RIVO_TRACE_MARK("status update drawn");
}

void install_status_report(Monitor& m) {
    m.status_report = status_report;
}

}  // namespace rivo
