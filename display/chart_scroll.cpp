#include "display/chart_scroll.hpp"

#include "display/chart_layout.hpp"
#include "base/text.hpp"

namespace rivo {

void chart_scroll(Monitor& m) {
    Screen& screen = m.host.screen;
    m.flow.step([&] { m.state.chart_column = to_single(chart::kColumnAfterScroll); });
    // Moving columns 13-632 ten pixels left in 62 blocks of 10 columns, left to right, is the
    // same as moving the whole band at once: every block is read before anything lands on it.
    // One capture and one put cost a fraction of 62 small ones, and nothing can look at the
    // screen inside a step.
    m.flow.step([&] {
        constexpr int kFirstMoved = chart::kLeft + chart::kScrollStep;  // 13
        constexpr int kLastMoved = static_cast<int>(chart::kScrollAbove);
        screen.capture(kFirstMoved, chart::kStripTop, kLastMoved, chart::kStripBottom,
                       m.state.scroll_buffer);
        screen.put(m.state.scroll_buffer, chart::kLeft, chart::kStripTop);
    });
    m.flow.step(
        [&] { screen.put(m.state.clean_strip, chart::kCleanStripPutLeft, chart::kStripTop); });
}

}  // namespace rivo
