#include "web/event_store.hpp"

#include <algorithm>

#include "analysis/event_detector.hpp"
#include "base/json_writer.hpp"
#include "base/text_escape.hpp"
#include "base/utc_time.hpp"
#include "outputs/events_file.hpp"

namespace rivo::web {

void EventStore::on_event(const analysis::Event& event) {
    std::lock_guard lock(mutex_);
    events_.push_back(event);
    ++made_[event.name];
    trim();
}

void EventStore::add_past(std::vector<analysis::Event> past) {
    std::lock_guard lock(mutex_);
    events_.insert(events_.begin(), std::make_move_iterator(past.begin()),
                   std::make_move_iterator(past.end()));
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

void EventStore::trim() {
    while (events_.size() > kMostEvents) events_.pop_front();
    if (events_.empty()) return;
    const double oldest_s = events_.back().host_utc_s - span_s_;
    while (!events_.empty() && events_.front().host_utc_s < oldest_s) events_.pop_front();
}

std::vector<analysis::Event> EventStore::between(double from_s, double to_s,
                                                 const std::string& receiver) const {
    std::vector<analysis::Event> out;
    std::lock_guard lock(mutex_);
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

std::string events_page(const std::vector<analysis::Event>& events, const std::string& title,
                        const std::string& links_html, bool with_receiver) {
    std::string page =
        "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>rivo - " +
        html_escape(title) +
        " events</title>\n<meta name=\"viewport\" content=\"width=device-width\">\n"
        "<style>body{font-family:sans-serif;margin:1em}table{border-collapse:collapse}"
        "td,th{padding:0.2em 0.6em;text-align:left;vertical-align:top;border-bottom:1px solid "
        "#ccc}.p4{color:#a00}.p5{color:#060}small{color:#555}</style>\n</head>\n<body>\n<h1>" +
        html_escape(title) + " events</h1>\n<p>" + links_html + "</p>\n";
    if (events.empty()) {
        page += "<p>No events yet.</p>\n";
    } else {
        page += std::string("<table>\n<tr><th>Time (UTC)</th>") +
                (with_receiver ? "<th>Receiver</th>" : "") +
                "<th>Event</th><th>Message</th><th>Figures</th></tr>\n";
        for (const auto& e : events) {
            std::string figures;
            for (const auto& f : e.figures)
                figures +=
                    (figures.empty() ? "" : ", ") + html_escape(f.name) + " " + html_escape(f.text);
            page += "<tr class=\"p" + std::to_string(e.priority) + "\"><td>" +
                    html_escape(utc_iso8601(e.host_utc_s)) + "</td>" +
                    (with_receiver ? "<td>" + html_escape(e.receiver) + "</td>" : "") + "<td>" +
                    html_escape(e.name) + "</td><td>" + html_escape(e.message) + "</td><td><small>" +
                    figures + "</small></td></tr>\n";
        }
        page += "</table>\n";
    }
    page += "</body>\n</html>\n";
    return page;
}

std::string events_page(const std::vector<analysis::Event>& events, const std::string& receiver) {
    return events_page(events, receiver,
                       "<a href=\"/\">Status</a> &middot; <a href=\"/history\">History</a> "
                       "&middot; <a href=\"/events.json\">JSON</a>",
                       false);
}

std::string events_metrics(const std::map<std::string, long long>& made) {
    std::string text =
        "# HELP rivo_events_total Events made since the monitor started (lock lost and "
        "regained, receiver silent, port gone, thresholds), by event.\n"
        "# TYPE rivo_events_total counter\n";
    for (const char* name : analysis::kEventNames) {
        const auto found = made.find(name);
        text += "rivo_events_total{event=\"" + std::string(name) + "\"} " +
                std::to_string(found == made.end() ? 0 : found->second) + "\n";
    }
    return text;
}

}  // namespace rivo::web
