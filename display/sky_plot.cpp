#include "display/sky_plot.hpp"

#include <array>
#include <cmath>

#include "display/chart_layout.hpp"
#include "base/text.hpp"
#include "receiver/status_layout.hpp"

namespace rivo {

namespace {

constexpr int kPlotColour = chart::colour::kSatellitePlots;
constexpr int kBoxColour = 1;
constexpr int kRingColour = 7;
constexpr int kStrongMarkerColour = 12;

constexpr double kCentreX = 325;
constexpr double kCentreY = 402;
constexpr double kPixelsPerDegree = 0.4;  // of zenith distance
// The plot turns azimuth into an angle with 6.28 rather than 2 pi, so a satellite at
// azimuth 360 sits a little west of north. The markers' pixels depend on it (the golden
// picture and the recorded sessions hold them), so it stays 6.28.
constexpr double kFullTurn = 6.28;

// A bar is drawn only for a signal level above 21.
constexpr float kWeakestBarSignal = 1;

constexpr double kBarLeft = 200;
constexpr double kBarBase = 440;
constexpr double kBarWidth = 8;
constexpr double kBarPitch = 10;

}  // namespace

SatelliteEntry decode_satellite_row(std::string_view row) {
    SatelliteEntry entry;
    using namespace receiver::satellite_row;
    entry.signal = to_single(to_number(last_chars(row, kLevel.width)) - 20);
    entry.azimuth_deg = to_single(to_number(slice(row, kAzimuth.column, kAzimuth.width)));
    entry.zenith_distance_deg =
        to_single(90 - to_number(slice(row, kElevation.column, kElevation.width)));
    return entry;
}

MarkerOffset marker_offset(const SatelliteEntry& entry) {
    const double angle = entry.azimuth_deg * kFullTurn / 360;
    return {to_single(entry.zenith_distance_deg * std::sin(angle)),
            to_single(-(entry.zenith_distance_deg * std::cos(angle)))};
}

MarkerCentre marker_centre(const MarkerOffset& offset) {
    return {kCentreX + kPixelsPerDegree * offset.dx, kCentreY + kPixelsPerDegree * offset.dy};
}

void sky_plot_update(Monitor& m) {
    Screen& screen = m.host.screen;
    constexpr int kRows = receiver::field::kSatelliteRows;
    std::array<SatelliteEntry, kRows> table{};

    m.flow.step([&] {
        for (int i = 0; i < kRows; ++i) {
            table[i] = decode_satellite_row(
                receiver::field_text(m.state.reply_buffer, receiver::field::kSatellite, i));
        }
    });
    m.flow.step([&] {
        screen.filled_box(198, 442, 280, 362, kBoxColour);
        screen.box(197, 443, 281, 361, kPlotColour);
    });
    m.flow.step([&] {
        screen.filled_box(284, 361, 366, 443, kBoxColour);
        screen.box(284, 361, 366, 443, kPlotColour);
        screen.line(325, 372, 325, 362, kPlotColour);
        for (double radius : {1.0, 18.0, 36.0})
            screen.circle(kCentreX, kCentreY, radius, kRingColour);
    });
    for (int i = 0; i < kRows; ++i) {
        const SatelliteEntry& entry = table[i];
        MarkerOffset offset;
        MarkerCentre centre;
        m.flow.step_if([&] { return entry.signal > kWeakestBarSignal; },
                       [&] {
                           const double left = kBarLeft + kBarPitch * i;
                           screen.box(left, kBarBase, left + kBarWidth,
                                      kBarBase - 2.0 * entry.signal, kPlotColour);
                       });
        m.flow.step([&] { offset = marker_offset(entry); });
        m.flow.step([&] { centre = marker_centre(offset); });
        const bool strong =
            m.flow.step_if([&] { return entry.signal > kWeakestBarSignal; },
                           [&] {
                               screen.circle(centre.x, centre.y, 1, kStrongMarkerColour);
                               screen.circle(centre.x, centre.y, 2, kStrongMarkerColour);
                           });
        if (!strong) {
            m.flow.step_without_check_point(
                [&] { screen.circle(centre.x, centre.y, 1, kPlotColour); });
        }
    }
}

}  // namespace rivo
