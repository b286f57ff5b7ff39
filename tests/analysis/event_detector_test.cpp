#include "analysis/event_detector.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analysis/report_history.hpp"

namespace rivo::analysis {
namespace {

class Collected : public EventListener {
  public:
    void on_event(const Event& event) override { events.push_back(event); }
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const Event& e : events) out.push_back(e.name);
        return out;
    }
    std::string figure(std::size_t i, const std::string& name) const {
        for (const auto& f : events.at(i).figures)
            if (f.name == name) return f.text;
        return "(none)";
    }
    std::vector<Event> events;
};

constexpr int kLocked = 4, kRecover = 3, kHold = 2, kPowerUp = 1;

LoggedReport report(double t_s, int code, double pps_ns = 5, double efc = 1000,
                    double tracked = 8) {
    LoggedReport r;
    r.host_utc_s = t_s;
    r.update_interval_s = 12;
    r.lock_code = code;
    r.pps_offset_ns = pps_ns;
    r.pps_smoothed_ns = pps_ns;
    r.efc = efc;
    r.tracked = tracked;
    return r;
}

TEST(EventDetector, LockEventsFollowTheLockCodesOfCompleteReports) {
    const struct {
        const char* what;
        std::vector<int> codes;
        std::vector<std::string> events;
    } cases[] = {
        {"power-up to lock: no loss, no episode",
         {kPowerUp, kRecover, kLocked, kLocked},
         {"state_changed"}},
        {"a holdover",
         {kLocked, kHold, kHold, kRecover, kLocked},
         {"lock_lost", "state_changed", "lock_regained"}},
        {"two losses",
         {kLocked, kRecover, kLocked, kHold, kLocked},
         {"lock_lost", "lock_regained", "lock_lost", "lock_regained"}},
        {"steady", {kLocked, kLocked, kLocked}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Collected got;
        EventDetector detector({.receiver = "gps1"}, got);
        double t = 1000;
        long long n = 0;
        for (const int code : c.codes) detector.add_report(report(t += 6, code), ++n);
        EXPECT_EQ(got.names(), c.events);
    }
}

TEST(EventDetector, AnIncompleteReportIsNeverAnEvent) {
    Collected got;
    EventDetector detector({}, got);
    detector.add_report(report(6, kLocked), 1);
    LoggedReport cut = report(12, 0);  // a shifted screen reads as no state marked
    cut.complete = false;
    detector.add_report(cut, 2);
    detector.add_report(report(18, kLocked), 3);
    EXPECT_TRUE(got.events.empty());
}

// The message a person reads gives its numbers by the pages' rules: an EFC in full, never in
// exponent form, a 1PPS offset to six digits, a length as the pages write one; the figures
// keep every digit.
TEST(EventDetector, TheMessagesNumbersReadAsThePagesDo) {
    Collected got;
    EventDetector detector({.receiver = "gps1"}, got);
    long long n = 0;
    detector.add_report(report(100, kLocked, 3, 12345), ++n);
    detector.add_report(report(106, kHold, 4, 12345), ++n);
    detector.add_report(report(112, kHold, 9, 100000), ++n);
    detector.add_report(report(231, kLocked, 12.3456789012, 100000), ++n);
    ASSERT_EQ(got.names(), (std::vector<std::string>{"lock_lost", "lock_regained"}));
    EXPECT_EQ(got.events[1].message,
              "gps1: lock regained after 2 min 05 s (HOLD), EFC 12345 -> 100000, 1PPS 12.3457 ns");
    EXPECT_EQ(got.figure(1, "efc_exit"), "100000");
    EXPECT_EQ(got.figure(1, "pps_offset_ns"), "12.3456789012");
}

// lock_regained carries the holdover episode rivo-stats reports for the same reports.
TEST(EventDetector, LockRegainedCarriesTheEpisodeRivoStatsReports) {
    Collected got;
    EventDetector detector({.receiver = "gps1"}, got);
    ReportHistory history;
    const LoggedReport reports[] = {
        report(100, kLocked, 3, 1200),      report(106, kHold, 4, 1210),
        report(112, kHold, 9, 1220),        report(118, kRecover, 40, 1234.5),
        report(124.25, kLocked, -17, 1240), report(130, kLocked, -5, 1241),
    };
    long long n = 0;
    for (const auto& r : reports) {
        detector.add_report(r, ++n);
        history.add(r);
    }
    ASSERT_EQ(got.names(),
              (std::vector<std::string>{"lock_lost", "state_changed", "lock_regained"}));
    ASSERT_EQ(history.holdovers().size(), 1u);
    const Holdover& h = history.holdovers()[0];
    EXPECT_EQ(got.figure(2, "holdover_s"), figure_number(h.duration_s()));
    EXPECT_EQ(got.figure(2, "holdover_s"), "18.25");
    EXPECT_EQ(got.figure(2, "efc_entry"), figure_number(h.efc_entry));
    EXPECT_EQ(got.figure(2, "efc_exit"), "1234.5");
    EXPECT_EQ(got.figure(2, "pps_offset_ns"), figure_number(h.pps_after_ns));
    EXPECT_EQ(got.figure(2, "states"), "HOLD RECOVER");
    EXPECT_EQ(got.events[2].report, 5);
    EXPECT_EQ(got.events[2].priority, 5);
    EXPECT_EQ(got.events[0].priority, 4);
    EXPECT_EQ(got.figure(0, "lock_state"), "HOLD");
    EXPECT_EQ(got.events[0].message, "gps1: lock lost, now HOLD");
    EXPECT_EQ(history.lock().losses, detector.lock().losses());
}

TEST(EventDetector, SilenceIsNoWholeReportForTheLimitAndEndsWithTheNextOne) {
    Collected got;
    EventDetector detector({.silent_after_s = 60}, got);
    detector.started(0, "0.1.0", "");
    detector.watch(true, 59.9);
    EXPECT_EQ(got.names(), std::vector<std::string>{"started"});
    detector.watch(true, 60);
    detector.watch(true, 90);  // said once
    detector.add_report(report(100, kLocked), 1);
    detector.watch(true, 159);
    detector.watch(true, 160);
    EXPECT_EQ(got.names(), (std::vector<std::string>{"started", "receiver_silent",
                                                     "receiver_answering", "receiver_silent"}));
    EXPECT_EQ(got.figure(2, "silent_s"), "100");
}

// Silence is measured on the steady clock the monitor gives: the host clock stepped an hour on
// between two reports is no silence.
TEST(EventDetector, AStepOfTheHostClockIsNoSilence) {
    Collected got;
    EventDetector detector({.silent_after_s = 60}, got);
    detector.add_report(report(1000, kLocked), 1, 10);
    detector.watch(true, 4600, 16);
    detector.add_report(report(4606, kLocked), 2, 22);
    detector.watch(true, 4700, 81);
    EXPECT_EQ(got.names(), std::vector<std::string>{"clock_step"});
    detector.watch(true, 4701, 82);
    EXPECT_EQ(got.names(), (std::vector<std::string>{"clock_step", "receiver_silent"}));
}

// A host time that strays from the steady clock by more than the tolerance is a step, told
// once with both times; the step back is another. From the start on: a first report a year
// past the start's host time is one too. Any report counts, complete or not.
TEST(EventDetector, AStepOfTheHostClockIsToldOnceEachWayWithBothTimes) {
    constexpr double kYear_s = 365 * 86400.0;
    constexpr double t0 = 1767225600;  // 2026-01-01T00:00:00Z
    Collected got;
    EventDetector detector({}, got);
    detector.started(t0, "1", "", 100);
    detector.add_report(report(t0 + 6, kLocked), 1, 106);
    detector.add_report(report(t0 + 12 + kClockStepTolerance_s, kLocked), 2, 112);  // at the edge
    EXPECT_EQ(got.names(), std::vector<std::string>{"started"});
    LoggedReport cut = report(t0 + 78 + kYear_s, 0);
    cut.complete = false;
    detector.add_report(cut, 3, 118);
    detector.add_report(report(t0 + 84 + kYear_s, kLocked), 4, 124);
    detector.add_report(report(t0 + 90, kLocked), 5, 130);  // NTP puts it right
    ASSERT_EQ(got.names(), (std::vector<std::string>{"started", "clock_step", "clock_step"}));
    EXPECT_EQ(got.events[1].report, 3);
    EXPECT_EQ(got.figure(1, "step_s"), "31536000");
    EXPECT_EQ(got.figure(1, "host_utc"), "2027-01-01T00:01:18.000Z");
    EXPECT_EQ(got.figure(1, "steady_utc"), "2026-01-01T00:01:18.000Z");
    EXPECT_EQ(got.events[1].message,
              "receiver: host clock stepped 31536000 s ahead: 2027-01-01T00:01:18.000Z where the "
              "steady clock gives 2026-01-01T00:01:18.000Z");
    EXPECT_EQ(got.events[1].priority, 4);
    EXPECT_EQ(got.figure(2, "step_s"), "-31536000");

    // A monitor started with its clock a year ahead, corrected later: the correction is told.
    Collected ahead;
    EventDetector at_start({}, ahead);
    at_start.started(t0 + kYear_s, "1", "", 5);
    at_start.add_report(report(t0 + kYear_s + 6, kLocked), 1, 11);
    at_start.add_report(report(t0 + 12, kLocked), 2, 17);
    EXPECT_EQ(ahead.names(), (std::vector<std::string>{"started", "clock_step"}));
    EXPECT_EQ(ahead.figure(1, "step_s"), "-31536000");
}

TEST(EventDetector, ThePortGoneAndBackAreEventsOnce) {
    Collected got;
    EventDetector detector({.port = "/dev/ttyUSB0", .silent_after_s = 1e9}, got);
    detector.watch(true, 1);
    detector.watch(false, 2);
    detector.watch(false, 3);
    detector.watch(true, 4);
    EXPECT_EQ(got.names(), (std::vector<std::string>{"port_lost", "port_back"}));
    EXPECT_EQ(got.figure(0, "port"), "/dev/ttyUSB0");
}

TEST(EventDetector, ThresholdsNeedThreeReportsBeyondAndClearBelowFourFifths) {
    Collected got;
    EventDetector detector({.alarm_pps_ns = 100, .alarm_satellites = 4}, got);
    const struct {
        double pps_ns;
        double tracked;
    } steps[] = {{150, 8}, {-150, 8}, {90, 8},   // a dip below the limit starts the count again
                 {101, 8}, {-120, 8}, {130, 8},  // third in a row: high
                 {85, 8},                        // not yet below 80
                 {79, 3},                        // normal; satellites low
                 {50, 4}};                       // satellites normal
    double t = 0;
    long long n = 0;
    for (const auto& s : steps)
        detector.add_report(report(t += 6, kLocked, s.pps_ns, 1, s.tracked), ++n);
    EXPECT_EQ(got.names(), (std::vector<std::string>{"pps_offset_high", "pps_offset_normal",
                                                     "satellites_low", "satellites_normal"}));
    EXPECT_EQ(got.events[0].report, 6);
}

TEST(EventDetector, DefaultSilenceIsThreeStatusPeriodsAtLeastAMinute) {
    EXPECT_EQ(default_silent_after_s(12), 60);
    EXPECT_EQ(default_silent_after_s(60), 90);
}

// A longer update interval typed at the SPEED prompt moves the default limit with it: reports
// every 300 s are no silence.
TEST(EventDetector, TheDefaultSilenceFollowsTheUpdateInterval) {
    Collected got;
    EventDetector detector({.silent_after_s = 60, .silent_after_follows_interval = true}, got);
    LoggedReport slow = report(0, kLocked);
    slow.update_interval_s = 600;
    detector.add_report(slow, 1);
    detector.watch(true, 899);
    EXPECT_TRUE(got.events.empty());
    detector.watch(true, 900);
    EXPECT_EQ(got.names(), std::vector<std::string>{"receiver_silent"});
}

}  // namespace
}  // namespace rivo::analysis
