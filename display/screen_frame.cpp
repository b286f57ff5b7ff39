#include "display/screen_frame.hpp"

#include "host/text.hpp"

namespace rivo {

namespace {

constexpr int kBorderColour = 7;
constexpr int kChartColour = 1;
constexpr int kBackgroundColour = 0;
constexpr int kPhaseColour = 9;
constexpr int kEfcColour = 14;
constexpr int kTitleColour = 7;
constexpr int kBarScaleColour = 2;
constexpr int kDefaultTextColour = 15;

constexpr const char* kTitle = "OKA RIVO-A STATUS        ORBWATCH V1.2";
constexpr const char* kCredit = "GPS reference status";  // 20 characters

void print_at(Screen& screen, int row, int column, const char* text) {
    screen.locate(row, column);
    screen.print(text);
}

}  // namespace

void draw_screen_frame(Monitor& m) {
    Screen& screen = m.host.screen;
    m.flow.step([&] { screen.filled_box(0, 0, 639, 305, kBorderColour); });
    m.flow.step([&] { screen.filled_box(3, 2, 636, 300, kChartColour); });
    m.flow.step([&] { screen.line(0, 256, 639, 256, kBorderColour); });
    m.flow.step([&] { screen.filled_box(0, 355, 639, 480, kBorderColour); });
    m.flow.step([&] { screen.filled_box(3, 360, 636, 475, kBackgroundColour); });
    m.flow.step([&] {
        screen.set_colour(kPhaseColour);
        print_at(screen, 2, 2, "+100ns");
        print_at(screen, 8, 2, "+50ns");
        print_at(screen, 14, 2, "0");
    });
    m.flow.step([&] {
        screen.set_colour(kEfcColour);
        print_at(screen, 2, 76, "+50k");
        print_at(screen, 8, 79, "0");
        print_at(screen, 14, 76, "-50k");
    });
    // Grid: rows 28 and 228 dotted every fourth pixel, row 128 every second one.
    m.flow.step([&] {
        for (int x = 1; x <= 638; x += 4) {
            screen.point(x, 28, kBorderColour);
            screen.point(x, 228, kBorderColour);
            screen.point(x, 128, kBorderColour);
            screen.point(x + 2, 128, kBorderColour);
        }
    });
    m.flow.step([&] {
        screen.set_colour(kTitleColour);
        print_at(screen, 21, 5, kTitle);
        print_at(screen, 22, 5, kCredit);
    });
    m.flow.step([&] {
        screen.set_colour(kBarScaleColour);
        print_at(screen, 28, 23, "20");
        print_at(screen, 24, 23, "50");
    });
    m.flow.step([&] {
        for (int y : {442, 422, 402, 382, 362}) screen.line(194, y, 197, y, kBarScaleColour);
    });
    m.flow.step([&] {
        screen.capture(chart::kCleanStripLeft, chart::kStripTop,
                       chart::kCleanStripLeft + chart::kScrollStep - 1, chart::kStripBottom,
                       m.state.clean_strip);
    });
    m.flow.step([&] { screen.set_colour(kDefaultTextColour); });
}

void chart_scroll(Monitor& m) {
    Screen& screen = m.host.screen;
    m.flow.step([&] { m.state.chart_column = to_single(chart::kColumnAfterScroll); });
    // Moving columns 13-632 ten pixels left in 62 blocks of 10 columns, left to right, is the
    // same as moving the whole band at once: every block is read before anything lands on it.
    // One capture and one put cost a fraction of 62 small ones, and nothing can look at the
    // screen inside a step.
    m.flow.step([&] {
        constexpr int kFirstMoved = chart::kLeft + chart::kScrollStep;  // 13
        constexpr int kLastMoved = 632;
        screen.capture(kFirstMoved, chart::kStripTop, kLastMoved, chart::kStripBottom,
                       m.state.scroll_buffer);
        screen.put(m.state.scroll_buffer, chart::kLeft, chart::kStripTop);
    });
    m.flow.step(
        [&] { screen.put(m.state.clean_strip, chart::kCleanStripPutLeft, chart::kStripTop); });
}

}  // namespace rivo
