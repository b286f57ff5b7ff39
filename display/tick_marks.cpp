#include "display/tick_marks.hpp"

#include "display/chart_layout.hpp"
#include "base/text.hpp"

namespace rivo {

void draw_tick_marks(Monitor& m) {
    State& s = m.state;
    Screen& screen = m.host.screen;
    const auto mark = [&](double column, int top) {
        screen.line(column, chart::kSeparatorRow, column, top, chart::colour::kTickMark);
    };
    m.flow.step_if(
        [&] { return s.chart_wrapped < 1; },
        [&] {
            m.flow.step([&] { s.sender_time_text = m.host.clock.time_text(); });
            const double column = s.chart_column;
            // The time text is "HH:MM:SS": a 0 at character 5 is a whole ten minutes, "00" at
            // characters 4-5 a whole hour.
            m.flow.step_if([&] { return slice(s.sender_time_text, 5, 1) == "0"; },
                           [&] { m.flow.step([&] { mark(column, chart::kTenMinuteMarkTop); }); });
            m.flow.step_if([&] { return slice(s.sender_time_text, 4, 2) == "00"; },
                           [&] { m.flow.step([&] { mark(column, chart::kHourMarkTop); }); });
        });
}

}  // namespace rivo
