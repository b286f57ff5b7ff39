#pragma once

#include <deque>
#include <functional>
#include <limits>

#include "analysis/event.hpp"

namespace rivo::notify {

// Holds trouble back until it has lasted: a lock lost (a receiver silent, a port gone, a
// threshold crossed) is passed on only when its end has not come within hold_s; one that ends
// sooner is dropped with its end and with everything of its kind that came between (the state
// changes of a short holdover), of the same receiver when events name theirs (a fleet's). Events wait in the order they came, so that what is passed on
// is never out of order. With hold_s 0 every event passes at once.
class HoldBack {
  public:
    using Pass = std::function<void(const analysis::Event&)>;
    HoldBack(double hold_s, Pass pass);

    // now_s: the time the hold is counted on, a steady clock's (NaN: the event's host time;
    // release_due is then given host times too).
    void take(const analysis::Event& event, double now_s = kEventTime);
    // Passes on, in order, what has waited long enough by now.
    void release_due(double now_s);

    static constexpr double kEventTime = std::numeric_limits<double>::quiet_NaN();

    std::size_t waiting() const { return waiting_.size(); }
    long long dropped() const { return dropped_; }  // events of blips that ended in time

  private:
    struct Waiting {
        analysis::Event event;
        double due_s;
    };
    double hold_s_;
    Pass pass_;
    std::deque<Waiting> waiting_;
    long long dropped_ = 0;
};

// The kind of trouble an event starts, ends or belongs to ("lock", "silence", "port", "pps",
// "satellites", and a fleet's "heard" and "monitor"); empty for the monitor's own start and
// stop.
const char* trouble_kind(const std::string& event_name);
bool starts_trouble(const std::string& event_name);
bool ends_trouble(const std::string& event_name);

}  // namespace rivo::notify
