#pragma once

#include <limits>
#include <optional>
#include <string>

#include "analysis/event.hpp"
#include "analysis/lock_tracker.hpp"
#include "analysis/logged_report.hpp"

namespace rivo::analysis {

// What the detector watches for besides the lock, and how it words its messages.
struct EventRules {
    std::string receiver = "receiver";  // the receiver's name, first in every message
    std::string port{};                 // the port's device, named by port_lost and port_back
    // No whole status report for this long is receiver_silent.
    double silent_after_s = 60;
    // The limit is the default for the update interval each whole report carries (a new one
    // typed at the SPEED prompt moves it), not silent_after_s.
    bool silent_after_follows_interval = false;
    // |smoothed 1PPS offset| above this for kHighReports complete reports in a row is
    // pps_offset_high; below kNormalShare of it again, pps_offset_normal. None: not watched.
    std::optional<double> alarm_pps_ns{};
    // Fewer satellites tracked than this while locked is satellites_low. None: not watched.
    std::optional<int> alarm_satellites{};

    static constexpr int kHighReports = 3;
    static constexpr double kNormalShare = 0.8;
};

// Every event the detector makes, by name.
inline constexpr const char* kEventNames[] = {
    "started",           "stopping",        "lock_lost",          "state_changed",
    "lock_regained",     "receiver_silent", "receiver_answering", "port_lost",
    "port_back",         "pps_offset_high", "pps_offset_normal",  "satellites_low",
    "satellites_normal", "clock_step"};

// How far a report's host time may stray from the time the steady clock says has passed since
// the report before (or the start) and still be the same clock: a slewing clock moves far
// less; a step of NTP, a clock set by hand or by a real-time clock at boot, far more.
inline constexpr double kClockStepTolerance_s = 60;

// The default silence limit: three status periods (a status report comes every half update
// interval), at least a minute.
double default_silent_after_s(double update_interval_s);

// Turns the reports and the line's state into events: every way out (journal lines, events
// file, notify command, MQTT, the web view) tells what this one detector saw. Plain code on the
// caller's clock: it is fed, it never looks at the time itself.
class EventDetector {
  public:
    EventDetector(EventRules rules, EventListener& listener);

    // Every drawn report, in order, with its number; one that is not complete is no event.
    // steady_s, here and below: the caller's steady clock (seconds), which the silence is
    // measured on, so that a step of the host clock is no silence; NaN: the host time.
    void add_report(const LoggedReport& report, long long number, double steady_s = kHostTime);
    // A report from before this monitor started (the data log's last rows), taken for what it
    // says of the lock, making no event: a holdover under way when the monitor was restarted
    // is then lost, changed and regained as one episode, the one rivo-stats finds in the log.
    void recall(const LoggedReport& report);
    // The line's state and the host time, at any moment (the monitor tells it on every pass of
    // its main loop): the port gone or back, the receiver silent for too long.
    void watch(bool line_connected, double host_utc_s, double steady_s = kHostTime);
    // The monitor starting (version, port, options in short) or stopping (the signal or key).
    void started(double host_utc_s, const std::string& version, const std::string& options,
                 double steady_s = kHostTime);
    void stopping(double host_utc_s, const std::string& why);

    // The receiver's name and port, once the port is open.
    void name_receiver(std::string receiver, std::string port) {
        rules_.receiver = std::move(receiver);
        rules_.port = std::move(port);
    }
    void set_silent_after(double seconds) { rules_.silent_after_s = seconds; }
    // The update interval in effect, for a limit that follows it.
    void follow_interval(double update_interval_s) {
        if (rules_.silent_after_follows_interval && update_interval_s > 0)
            rules_.silent_after_s = default_silent_after_s(update_interval_s);
    }
    const LockTracker& lock() const { return lock_; }

    static constexpr double kHostTime = std::numeric_limits<double>::quiet_NaN();

  private:
    void start_silence_clock(double at_s);
    Event make(const char* name, int priority, double host_utc_s, long long report,
               std::string message) const;
    void add_state(Event& event) const;
    void watch_lock(const LoggedReport& r, long long number);
    void watch_thresholds(const LoggedReport& r, long long number);
    void watch_clock(double host_utc_s, long long number, double steady_s);

    EventRules rules_;
    EventListener& listener_;
    LockTracker lock_;
    bool have_report_ = false;
    LoggedReport last_;              // the last complete report
    double last_whole_s_ = 0;        // on the steady clock, or the host's
    bool watching_silence_ = false;  // the clock has started: from the start, then every report
    bool silent_ = false;
    bool connected_ = true;
    int pps_above_ = 0;  // complete reports in a row above the limit
    bool pps_high_ = false;
    bool satellites_low_ = false;
    // The host and steady clocks at the last report (or the start): a step between two is told.
    bool clock_known_ = false;
    double clock_utc_s_ = 0, clock_steady_s_ = 0;
};

// The figures' number form: the shortest text that reads back as the same double, but a
// whole value below 1e15 in full ("100000", never "1e+05").
std::string figure_number(double value);

}  // namespace rivo::analysis
