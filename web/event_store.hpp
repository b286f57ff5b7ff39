#pragma once

#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/event.hpp"

namespace rivo::web {

// The events the web view lists: the ones rebuilt from the data log's past rows at start (the
// way the history is), then every one made since, within the history's span and at most
// kMostEvents. The span is measured on the time the steady clock gives, the host clock's
// steps (each clock_step event's step_s) taken out, so that a step cannot empty the list.
// Taken on the main loop's thread, read by the server's threads; each holds the lock only to
// copy.
class EventStore : public analysis::EventListener {
  public:
    static constexpr std::size_t kMostEvents = 10000;
    explicit EventStore(double span_s) : span_s_(span_s) {}

    void on_event(const analysis::Event& event) override;
    // The past, in time order, put before what came since start; not counted as made.
    void add_past(std::vector<analysis::Event> past);
    void name_receiver(std::string receiver);

    // Newest first, those from from_s to to_s (host time) inclusive; of one receiver only
    // when it is named (a fleet's events name theirs).
    std::vector<analysis::Event> between(double from_s, double to_s,
                                         const std::string& receiver = {}) const;
    // Events made since start, by name (the counter of /metrics).
    std::map<std::string, long long> made() const;
    std::string receiver() const;

  private:
    void trim();  // under the lock

    const double span_s_;
    mutable std::mutex mutex_;
    std::deque<analysis::Event> events_;  // oldest first
    std::deque<double> steady_times_s_;   // each one's host time less the steps before it
    double stepped_s_ = 0;                // the host clock's steps since start, in all
    std::map<std::string, long long> made_;
    std::string receiver_ = "receiver";
};

// /events.json: {"receiver":..,"events":[..]} newest first, each as the events file has it.
std::string events_json(const std::vector<analysis::Event>& events, const std::string& receiver);
// /events: the list as a page, newest first, with the figures.
std::string events_page(const std::vector<analysis::Event>& events, const std::string& receiver);
// The same for any page that lists events: its title and heading, the links above it (HTML)
// and, with_receiver, each event's receiver (a fleet's events).
struct EventsPage {
    std::string title;
    std::string heading;
    std::string nav_html;
    bool with_receiver = false;
};
std::string events_page(const std::vector<analysis::Event>& events, const EventsPage& how);
// rivo_events_total{event="..."} for every event the detector makes, 0 for those not made.
std::string events_metrics(const std::map<std::string, long long>& made);

}  // namespace rivo::web
