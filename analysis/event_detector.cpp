/*
 * Turns a stream of receiver reports, together with regular ticks about the port, into named
 * events handed to one listener. A report is first checked for a host clock step, then, if
 * complete, ends any silence and goes on to the lock and threshold checks; the ticks find a lost
 * port and a silence that has lasted too long. Flags remember which conditions have already been
 * told, so an ongoing one is not repeated. Most events end with a snapshot of the last complete
 * report, which is why that report is stored before they are built. Times passed in must stay on
 * one clock from call to call, since silence is a difference between them.
 */
#include "analysis/event_detector.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <utility>

#include "base/number_text.hpp"
#include "base/utc_time.hpp"

namespace rivo::analysis {

namespace {

constexpr int kWarning = 4;  // trouble
constexpr int kNotice = 5;   // its end, a change while unlocked
constexpr int kInfo = 6;     // the monitor's own start and stop

// Lets add_state leave alone a figure the event has already set, so no name it adds appears twice.
bool has_figure(const Event& e, const std::string& name) {
    return std::any_of(e.figures.begin(), e.figures.end(),
                       [&](const Event::Figure& f) { return f.name == name; });
}

// A NaN or infinite value leaves the figure out altogether, so a reader must expect names to be
// absent.
void add_number(Event& e, const char* name, double value) {
    if (std::isfinite(value)) e.figures.push_back({name, figure_number(value), true});
}

void add_text(Event& e, const char* name, std::string text) {
    e.figures.push_back({name, std::move(text), false});
}

// "12 s", "3 min 05 s", "2 h 05 min", "2 d 04 h": a length as the pages write one.
std::string length_text(double seconds) {
    // Rounding comes before the split into units, so 59.6 s reads "1 min 00 s" and not "60 s". NaN
    // and negative lengths become "0 s", and the cap keeps the conversion to an integer in range.
    // 7500 s gives "2 h 05 min".
    const long long s = std::isfinite(seconds) && seconds > 0
                            ? static_cast<long long>(std::min(std::round(seconds), 1e15))
                            : 0;
    const auto two = [](long long n) { return (n < 10 ? "0" : "") + std::to_string(n); };
    if (s < 60) return std::to_string(s) + " s";
    if (s < 3600) return std::to_string(s / 60) + " min " + two(s % 60) + " s";
    if (s < 86400) return std::to_string(s / 3600) + " h " + two(s % 3600 / 60) + " min";
    return std::to_string(s / 86400) + " d " + two(s % 86400 / 3600) + " h";
}

// The result is still NaN when both readings are, so callers have to cope with that.
double smoothed_or_raw_pps(const LoggedReport& r) {
    return std::isnan(r.pps_smoothed_ns) ? r.pps_offset_ns : r.pps_smoothed_ns;
}

}  // namespace

std::string figure_number(double value) {
    // A whole figure (an EFC, a count, whole seconds) in full: the shortest form would write
    // 100000 as "1e+05", which a hook's shell arithmetic cannot read.
    if (std::fabs(value) < 1e15 && value == std::trunc(value)) return whole_reading_text(value);
    // The shortest form of a double takes at most 24 characters, so the buffer suffices. to_chars
    // writes no terminator, hence the string built from the end pointer.
    char text[32];
    const auto [end, error] = std::to_chars(text, text + sizeof text, value);
    if (error != std::errc()) return "0";
    return std::string(text, end);
}

// Up to an interval of 40 s the minute prevails; an interval of 60 s gives 90 s.
double default_silent_after_s(double update_interval_s) {
    return std::max(60.0, 3 * update_interval_s / 2);
}

// The listener is held by reference and must outlive the detector.
EventDetector::EventDetector(EventRules rules, EventListener& listener)
    : rules_(std::move(rules)), listener_(listener) {}

Event EventDetector::make(const char* name, int priority, double host_utc_s, long long report,
                          std::string message) const {
    Event e;
    e.name = name;
    e.priority = priority;
    e.host_utc_s = host_utc_s;
    e.report = report;
    e.message = rules_.receiver + ": " + std::move(message);
    return e;
}

// The receiver's state as the last complete report left it, after the event's own figures.
void EventDetector::add_state(Event& e) const {
    // Until a complete report has been added or recalled there is no state to tell, and the event
    // goes out with its own figures alone.
    if (!have_report_) return;
    if (!has_figure(e, "lock_state"))
        add_text(e, "lock_state", std::string(lock_word(last_.lock_code)));
    if (!has_figure(e, "holdover_s")) {
        const Holdover& h = lock_.holdover();
        // Outside a holdover the figure is 0, not the length of an earlier episode.
        add_number(e, "holdover_s", lock_.in_holdover() ? h.duration_s() : 0.0);
    }
    if (!has_figure(e, "pps_offset_ns")) add_number(e, "pps_offset_ns", last_.pps_offset_ns);
    if (!has_figure(e, "efc")) add_number(e, "efc", last_.efc);
    if (!has_figure(e, "tracked")) add_number(e, "tracked", last_.tracked);
}

void EventDetector::add_report(const LoggedReport& r, long long number, double steady_s) {
    // Checked before the completeness test, because an incomplete report still carries a host time
    // to compare.
    watch_clock(r.host_utc_s, number, steady_s);
    if (!r.complete) return;
    const double now_s = std::isnan(steady_s) ? r.host_utc_s : steady_s;
    follow_interval(r.update_interval_s);
    const bool was_silent = silent_;
    // Must be taken before last_whole_s_ is overwritten. On a first report it may mean nothing,
    // but it is used only after a silence, which cannot be declared before the silence clock has
    // started.
    const double silent_for_s = now_s - last_whole_s_;
    last_whole_s_ = now_s;
    watching_silence_ = true;
    silent_ = false;
    if (was_silent) {
        have_report_ = true;
        // Stored ahead of watch_lock, so that the snapshot in this event shows the lock state,
        // offset, EFC and satellites of the report that broke the silence.
        last_ = r;
        Event e = make("receiver_answering", kNotice, r.host_utc_s, number,
                       "receiver answering again after " + length_text(silent_for_s));
        add_number(e, "silent_s", silent_for_s);
        add_state(e);
        listener_.on_event(e);
    }
    // The lock goes first: it stores the report that the threshold events then describe, and a
    // lock event precedes a threshold event from the same report.
    watch_lock(r, number);
    watch_thresholds(r, number);
}

// A host time that strays from the steady clock's time since the last report by more than the
// tolerance is a step of the host clock: told once, with both times; the next report is
// measured from the stepped clock, so the step back, when it comes, is told too.
void EventDetector::watch_clock(double host_utc_s, long long number, double steady_s) {
    if (!std::isfinite(steady_s) || !std::isfinite(host_utc_s)) return;
    if (clock_known_) {
        // If the last report had host time 1000 at steady time 50, a report at steady time 60 is
        // expected at 1010. A host time of 1100 is a step of 90 s ahead and is told; 1050 is off
        // by 40 s and passes.
        const double expected_s = clock_utc_s_ + (steady_s - clock_steady_s_);
        const double step_s = host_utc_s - expected_s;
        if (std::fabs(step_s) > kClockStepTolerance_s) {
            Event e =
                make("clock_step", kWarning, host_utc_s, number,
                     "host clock stepped " + figure_number(std::round(std::fabs(step_s))) + " s " +
                         (step_s > 0 ? "ahead" : "back") + ": " + utc_iso8601(host_utc_s) +
                         " where the steady clock gives " + utc_iso8601(expected_s));
            add_number(e, "step_s", step_s);
            add_text(e, "host_utc", utc_iso8601(host_utc_s));
            add_text(e, "steady_utc", utc_iso8601(expected_s));
            listener_.on_event(e);
        }
    }
    // The reference moves with each report that has both times, step or not, so a slow drift never
    // adds up to a false step.
    clock_known_ = true;
    clock_utc_s_ = host_utc_s;
    clock_steady_s_ = steady_s;
}

// Touches the lock tracker and the last report only. The silence clock, the clock reference and
// the threshold counts stay as they were, so old rows cannot set off those events. Recalling a row
// after live reports would put the older state back into the snapshots.
void EventDetector::recall(const LoggedReport& r) {
    if (!r.complete) return;
    lock_.add(r);
    last_ = r;
    have_report_ = true;
}

void EventDetector::watch_lock(const LoggedReport& r, long long number) {
    // The tracker must take the report before any event is built, since the holdover figures are
    // read back from it.
    const LockStep step = lock_.add(r);
    have_report_ = true;
    last_ = r;
    if (step.lost) {
        Event e = make("lock_lost", kWarning, r.host_utc_s, number,
                       std::string("lock lost, now ") + std::string(lock_word(r.lock_code)));
        // Set here so that it stands first among the figures; add_state then skips it.
        add_text(e, "lock_state", std::string(lock_word(r.lock_code)));
        add_state(e);
        listener_.on_event(e);
    } else if (step.state_changed) {
        Event e = make("state_changed", kNotice, r.host_utc_s, number,
                       std::string("not locked: ") + std::string(lock_word(step.previous_code)) +
                           " -> " + std::string(lock_word(r.lock_code)));
        add_text(e, "from_state", std::string(lock_word(step.previous_code)));
        add_text(e, "lock_state", std::string(lock_word(r.lock_code)));
        add_state(e);
        listener_.on_event(e);
    }
    // Tested apart from the branches above, so neither of them can suppress it. The tracker is
    // read after its step and must still describe the episode that has just ended.
    if (step.relocked) {
        const Holdover& h = lock_.holdover();
        std::string states;
        for (const int code : h.states)
            states += (states.empty() ? "" : " ") + std::string(lock_word(code));
        Event e =
            make("lock_regained", kNotice, r.host_utc_s, number,
                 "lock regained after " + length_text(h.duration_s()) + " (" + states + "), EFC " +
                     whole_reading_text(h.efc_entry) + " -> " + whole_reading_text(h.efc_exit) +
                     ", 1PPS " + reading_text(h.pps_after_ns) + " ns");
        add_number(e, "holdover_s", h.duration_s());
        add_number(e, "efc_entry", h.efc_entry);
        add_number(e, "efc_exit", h.efc_exit);
        // This name keeps add_state from adding the raw offset of the current report beside the
        // figure taken after the holdover.
        add_number(e, "pps_offset_ns", h.pps_after_ns);
        add_text(e, "states", states);
        add_state(e);
        listener_.on_event(e);
    }
}

void EventDetector::watch_thresholds(const LoggedReport& r, long long number) {
    if (rules_.alarm_pps_ns) {
        const double limit = *rules_.alarm_pps_ns;
        const double offset = std::fabs(smoothed_or_raw_pps(r));
        // One report within the limit, or a NaN offset, starts the count again. With a limit of
        // 100 ns, 120, 130, 95, 140 raises nothing, while 120, 130, 125 raises the alarm on the
        // third.
        pps_above_ = offset > limit ? pps_above_ + 1 : 0;
        if (!pps_high_ && pps_above_ >= EventRules::kHighReports) {
            pps_high_ = true;
            Event e = make("pps_offset_high", kWarning, r.host_utc_s, number,
                           "1PPS offset " + reading_text(smoothed_or_raw_pps(r)) + " ns, beyond " +
                               reading_text(limit) + " ns");
            add_number(e, "pps_smoothed_ns", smoothed_or_raw_pps(r));
            add_number(e, "limit_ns", limit);
            add_state(e);
            listener_.on_event(e);
        } else if (pps_high_ && offset < EventRules::kNormalShare * limit) {
            pps_high_ = false;
            Event e = make("pps_offset_normal", kNotice, r.host_utc_s, number,
                           "1PPS offset back to " + reading_text(smoothed_or_raw_pps(r)) + " ns");
            add_number(e, "pps_smoothed_ns", smoothed_or_raw_pps(r));
            add_number(e, "limit_ns", limit);
            add_state(e);
            listener_.on_event(e);
        }
    }
    if (rules_.alarm_satellites) {
        const int least = *rules_.alarm_satellites;
        const bool locked = r.lock_code == kLockedCode;
        // Raised only while locked, yet cleared in any lock state once the count is back. No run
        // of reports is required: with a least of 4, one locked report with 3 raises it and one
        // with 4 clears it.
        if (!satellites_low_ && locked && r.tracked < least) {
            satellites_low_ = true;
            Event e = make("satellites_low", kWarning, r.host_utc_s, number,
                           whole_reading_text(r.tracked) + " satellites tracked, fewer than " +
                               std::to_string(least));
            add_number(e, "least", least);
            add_state(e);
            listener_.on_event(e);
        } else if (satellites_low_ && r.tracked >= least) {
            satellites_low_ = false;
            Event e = make("satellites_normal", kNotice, r.host_utc_s, number,
                           whole_reading_text(r.tracked) + " satellites tracked again");
            add_number(e, "least", least);
            add_state(e);
            listener_.on_event(e);
        }
    }
}

void EventDetector::start_silence_clock(double at_s) {
    // Only the first start counts; a later call must not push back a silence already being
    // measured.
    if (watching_silence_) return;
    watching_silence_ = true;
    last_whole_s_ = at_s;
}

void EventDetector::watch(bool line_connected, double host_utc_s, double steady_s) {
    const double now_s = std::isnan(steady_s) ? host_utc_s : steady_s;
    // connected_ begins true, so a port that is already gone at the first tick is told as lost.
    // Later ticks are quiet until the state changes again.
    if (line_connected != connected_) {
        connected_ = line_connected;
        Event e = line_connected
                      ? make("port_back", kNotice, host_utc_s, 0, "port " + rules_.port + " back")
                      : make("port_lost", kWarning, host_utc_s, 0,
                             "port " + rules_.port + " gone (device unplugged or hung up)");
        add_text(e, "port", rules_.port);
        add_state(e);
        listener_.on_event(e);
    }
    // Without a prior start or report there is nothing to measure from, so this tick becomes the
    // beginning.
    if (!watching_silence_) {
        start_silence_clock(now_s);
        return;
    }
    const double quiet_s = now_s - last_whole_s_;
    // Told once per silence, as only a complete report resets the flag. With a limit of 60 s and
    // the last report at 100, the event comes on the first tick at or after 160. A lost port does
    // not pause the count, so both events can occur.
    if (!silent_ && quiet_s >= rules_.silent_after_s) {
        silent_ = true;
        Event e = make("receiver_silent", kWarning, host_utc_s, 0,
                       "receiver silent: no whole status report for " + length_text(quiet_s));
        add_number(e, "silent_s", quiet_s);
        add_state(e);
        listener_.on_event(e);
    }
}

void EventDetector::started(double host_utc_s, const std::string& version,
                            const std::string& options, double steady_s) {
    Event e = make("started", kInfo, host_utc_s, 0,
                   "monitor " + version + " started on " + rules_.port +
                       (options.empty() ? std::string() : " (" + options + ")"));
    add_text(e, "version", version);
    add_text(e, "port", rules_.port);
    add_text(e, "options", options);
    listener_.on_event(e);
    // Counting from the start means a receiver that never answers is still reported silent.
    start_silence_clock(std::isnan(steady_s) ? host_utc_s : steady_s);
    // Gives the first report something to be compared with, so a clock set between the start and
    // that report is noticed.
    if (std::isfinite(steady_s)) {
        clock_known_ = true;
        clock_utc_s_ = host_utc_s;
        clock_steady_s_ = steady_s;
    }
}

void EventDetector::stopping(double host_utc_s, const std::string& why) {
    Event e = make("stopping", kInfo, host_utc_s, 0, "monitor stopping (" + why + ")");
    add_text(e, "reason", why);
    // Adds nothing if no complete report was ever seen.
    add_state(e);
    listener_.on_event(e);
}

}  // namespace rivo::analysis
