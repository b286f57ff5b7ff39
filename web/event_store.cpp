/*
 * Keeps a bounded list of events in memory and renders such lists as JSON, as an HTML page and as
 * counter samples. Events come in one by one through on_event or in bulk, from an earlier time,
 * through add_past; both fill two deques kept index for index, the events and their step-corrected
 * times, and then call trim. Readers get copies made under the same mutex, and the rendering
 * functions work on vectors and maps handed to them, so they need no lock. Age is judged on the
 * corrected times, while queries select by the host time an event carries.
 */
#include "web/event_store.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string_view>

#include "analysis/event_detector.hpp"
#include "base/json_writer.hpp"
#include "base/number_text.hpp"
#include "base/text_escape.hpp"
#include "base/utc_time.hpp"
#include "outputs/events_file.hpp"
#include "web/page_frame.hpp"

namespace rivo::web {

void EventStore::on_event(const analysis::Event& event) {
    std::lock_guard lock(mutex_);
    if (event.name == "clock_step") {
        for (const analysis::Event::Figure& f : event.figures) {
            double step_s = 0;
            // A figure that does not begin with a finite number is passed over: one NaN or
            // infinity in the sum would spoil the steady times of later events.
            if (f.name == "step_s" && f.is_number &&
                std::from_chars(f.text.data(), f.text.data() + f.text.size(), step_s).ec ==
                    std::errc() &&
                std::isfinite(step_s)) {
                // Added before this event's own steady time is taken, so the clock_step event
                // already sits on the corrected scale. After a step of 3600 s, an event at host
                // time 13600 is kept as 10000, ten seconds after one stored at 9990 before the
                // step.
                stepped_s_ += step_s;
            }
        }
    }
    events_.push_back(event);
    // Pushed in pair with events_: trim pops both fronts together, so the same index must mean the
    // same event in both.
    steady_times_s_.push_back(event.host_utc_s - stepped_s_);
    // Counted by name before trim and not lowered by it, so the total still covers events that
    // have left the list.
    ++made_[event.name];
    trim();
}

// Earlier events keep their host times as steady times, since stepped_s_ sums only the steps
// reported through on_event. A clock_step among them therefore corrects nothing.
void EventStore::add_past(std::vector<analysis::Event> past) {
    std::lock_guard lock(mutex_);
    // Copied out first, because the insert into events_ moves the elements out of past.
    std::vector<double> times;
    for (const analysis::Event& e : past) times.push_back(e.host_utc_s);
    events_.insert(events_.begin(), std::make_move_iterator(past.begin()),
                   std::make_move_iterator(past.end()));
    steady_times_s_.insert(steady_times_s_.begin(), times.begin(), times.end());
    trim();
}

void EventStore::name_receiver(std::string receiver) {
    std::lock_guard lock(mutex_);
    receiver_ = std::move(receiver);
}

std::string EventStore::receiver() const {
    std::lock_guard lock(mutex_);
    return receiver_;
}

// Must not lock mutex_ itself: both callers hold it, and a std::mutex cannot be taken twice by one
// thread.
void EventStore::trim() {
    const auto drop_oldest = [this] {
        events_.pop_front();
        steady_times_s_.pop_front();
    };
    while (events_.size() > kMostEvents) drop_oldest();
    // back() on an empty deque is undefined, and add_past may bring nothing to a store that is
    // still empty.
    if (events_.empty()) return;
    // With a span of 100 s and the newest event at 1000, one at 899 goes and one at 900 stays.
    // Dropping stops at the first event young enough, so the deques must run from oldest to
    // newest.
    const double oldest_s = steady_times_s_.back() - span_s_;
    while (!events_.empty() && steady_times_s_.front() < oldest_s) drop_oldest();
}

std::vector<analysis::Event> EventStore::between(double from_s, double to_s,
                                                 const std::string& receiver) const {
    std::vector<analysis::Event> out;
    std::lock_guard lock(mutex_);
    // Newest first means by place in the list. Host times may run out of order after a backward
    // clock step, so the walk tests each event and does not stop at the first one outside the
    // range.
    for (auto e = events_.rbegin(); e != events_.rend(); ++e)
        if (e->host_utc_s >= from_s && e->host_utc_s <= to_s &&
            (receiver.empty() || e->receiver == receiver))
            out.push_back(*e);
    return out;
}

std::map<std::string, long long> EventStore::made() const {
    std::lock_guard lock(mutex_);
    return made_;
}

std::string events_json(const std::vector<analysis::Event>& events, const std::string& receiver) {
    JsonWriter json;
    json.open_object();
    json.key("receiver");
    json.string(receiver);
    json.key("events");
    json.open_array();
    for (const auto& e : events) json.json(outputs::event_json(e, receiver));
    json.close_array();
    json.close_object();
    return json.take();
}

namespace {

// The lock band's colours (web/pages/history.js), by the state's word.
const char* lock_colour(std::string_view word) {
    // Words must match exactly, case included; any other word gets the grey that the page's legend
    // calls waiting. The legend in events_page repeats these five colours as literals, so both
    // must change together.
    if (word == "LOCKED") return "#2ca02c";
    if (word == "RECOVER") return "#f0c419";
    if (word == "HOLD") return "#d62728";
    if (word == "PWR UP") return "#7f7f7f";
    return "#bdbdbd";
}

// A figure as the pages show one: a number by the pages' rules (counts and the EFC whole),
// anything else as it is.
std::string figure_text(const analysis::Event::Figure& f) {
    if (!f.is_number) return f.text;
    char* end = nullptr;
    const double value = std::strtod(f.text.c_str(), &end);
    // strtod stops at the first character that is not part of a number, so "12 ns" stays text, as
    // does an empty figure; only a text used up to its end is formatted.
    if (end == f.text.c_str() || *end != '\0') return f.text;
    // rfind with position 0 is a prefix test: any name beginning with "efc" is shown whole, while
    // the other two must match entirely.
    const bool whole = f.name.rfind("efc", 0) == 0 || f.name == "tracked" || f.name == "least";
    return whole ? whole_reading_text(value) : reading_text(value);
}

// What a row's colour says: red for trouble, green for the lock regained alone (green means
// locked, everywhere), the rest in the text's own colour.
const char* row_class(const analysis::Event& e) {
    // Tested before the name, so a lock_regained event of priority 4 or lower would be red, not
    // green.
    if (e.priority <= 4) return "trouble";
    if (e.name == "lock_regained") return "locked";
    return "other";
}

}  // namespace

std::string events_page(const std::vector<analysis::Event>& events, const EventsPage& how) {
    // nav_html goes in as it stands because it is markup already; the title and heading are plain
    // text and are escaped.
    std::string page =
        "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>" +
        html_escape(how.title) +
        "</title>\n<meta name=\"viewport\" content=\"width=device-width\">\n"
        "<style>body{font-family:sans-serif;margin:1em 2em;color:#222}nav a{margin-right:1em}"
        "table{border-collapse:collapse;max-width:100%}"
        "td,th{padding:0.2em 0.6em;text-align:left;vertical-align:top;border-bottom:1px solid "
        "#ccc}td.time,td.event{white-space:nowrap}td.figures{overflow-wrap:anywhere}"
        ".trouble{color:#a00}.locked{color:#060}small{color:#555}"
        ".box{display:inline-block;width:0.9em;height:0.9em;margin-right:0.4em;"
        "vertical-align:-0.1em;border:1px solid #888}</style>\n</head>\n<body>\n" +
        how.nav_html + "<h1>" + html_escape(how.heading) + "</h1>\n<p>Newest first; times UTC. <a href=\"/events.json\">/events.json</a> holds the "
        "same events with every digit of their figures.</p>\n";
    if (events.empty()) {
        page += "<p>No events yet.</p>\n";
    } else {
        page += std::string("<table>\n<tr><th>Time</th>") +
                (how.with_receiver ? "<th>Receiver</th>" : "") +
                "<th>Event</th><th>Message</th><th>Figures</th></tr>\n";
        for (const auto& e : events) {
            std::string figures, state;
            for (const auto& f : e.figures) {
                figures += (figures.empty() ? "" : ", ") + html_escape(f.name) + " " +
                           html_escape(figure_text(f));
                // The raw text, not figure_text's, because lock_colour compares whole words.
                // Should the figure occur twice, the last one sets the box.
                if (f.name == "lock_state") state = f.text;
            }
            // An event without a lock_state figure gets no box at all, which keeps it apart from
            // the grey box of an unknown state.
            const std::string box =
                state.empty()
                    ? std::string()
                    : "<span class=\"box\" style=\"background:" + std::string(lock_colour(state)) +
                          "\" title=\"" + html_escape(state) + "\"></span>";
            page += "<tr class=\"" + std::string(row_class(e)) + "\"><td class=\"time\">" +
                    html_escape(utc_reading_text(e.host_utc_s)) + "</td>" +
                    (how.with_receiver ? "<td>" + html_escape(e.receiver) + "</td>" : "") +
                    "<td class=\"event\">" + box + html_escape(e.name) + "</td><td>" +
                    html_escape(e.message) +
                    "</td><td class=\"figures\"><small>" + figures + "</small></td></tr>\n";
        }
        page += "</table>\n";
        page +=
            "<p><small>Red: trouble (lock lost, receiver silent, port gone, a threshold "
            "crossed). Green: lock regained, and only that. The box: the lock state after the "
            "event, in the colours of /history's lock band: <span class=\"box\" "
            "style=\"background:#2ca02c\"></span>locked <span class=\"box\" "
            "style=\"background:#f0c419\"></span>recover <span class=\"box\" "
            "style=\"background:#d62728\"></span>hold <span class=\"box\" "
            "style=\"background:#7f7f7f\"></span>power-up <span class=\"box\" "
            "style=\"background:#bdbdbd\"></span>waiting.</small></p>\n";
    }
    page += "</body>\n</html>\n";
    return page;
}

std::string events_page(const std::vector<analysis::Event>& events, const std::string& receiver) {
    // An empty receiver gives the heading "Events" alone, without a dangling " of ".
    return events_page(events,
                       {page_title("events", receiver),
                        "Events" + (receiver.empty() ? std::string() : " of " + receiver),
                        page_links(), false});
}

std::string events_metrics(const std::map<std::string, long long>& made) {
    std::string text =
        "# HELP rivo_events_total Events made since the monitor started (lock lost and "
        "regained, receiver silent, port gone, thresholds), by event.\n"
        "# TYPE rivo_events_total counter\n";
    // Walks the fixed list of names rather than the map, so a counter is present at 0 before its
    // first event; a name in made but not in kEventNames is not written.
    for (const char* name : analysis::kEventNames) {
        const auto found = made.find(name);
        text += "rivo_events_total{event=\"" + std::string(name) + "\"} " +
                std::to_string(found == made.end() ? 0 : found->second) + "\n";
    }
    return text;
}

}  // namespace rivo::web
