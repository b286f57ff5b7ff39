#include "notify/hold_back.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>

namespace rivo::notify {

namespace {

struct TroubleNames {
    const char* starts;
    const char* ends;
    const char* kind;
};
constexpr TroubleNames kTroubles[] = {
    {"lock_lost", "lock_regained", "lock"},
    {"receiver_silent", "receiver_answering", "silence"},
    {"port_lost", "port_back", "port"},
    {"pps_offset_high", "pps_offset_normal", "pps"},
    {"satellites_low", "satellites_normal", "satellites"},
    // A fleet's own, about the monitors it hears from.
    {"receiver_not_heard", "receiver_heard", "heard"},
    {"monitor_offline", "monitor_online", "monitor"},
};

}  // namespace

const char* trouble_kind(const std::string& name) {
    if (name == "state_changed") return "lock";
    for (const auto& t : kTroubles)
        if (name == t.starts || name == t.ends) return t.kind;
    return "";
}

bool starts_trouble(const std::string& name) {
    return std::any_of(std::begin(kTroubles), std::end(kTroubles),
                       [&](const TroubleNames& t) { return name == t.starts; });
}

bool ends_trouble(const std::string& name) {
    return std::any_of(std::begin(kTroubles), std::end(kTroubles),
                       [&](const TroubleNames& t) { return name == t.ends; });
}

HoldBack::HoldBack(double hold_s, Pass pass) : hold_s_(hold_s), pass_(std::move(pass)) {}

void HoldBack::take(const analysis::Event& event, double now_s) {
    const double at_s = std::isnan(now_s) ? event.host_utc_s : now_s;
    if (!(hold_s_ > 0)) {
        pass_(event);
        return;
    }
    if (ends_trouble(event.name)) {
        // Its start still waiting: the blip was shorter than the hold, nobody is told.
        // Only the same receiver's: one receiver's end says nothing of another's trouble.
        const std::string kind = trouble_kind(event.name);
        const auto same = [&](const Waiting& w) {
            return w.event.receiver == event.receiver && trouble_kind(w.event.name) == kind;
        };
        const auto start = std::find_if(waiting_.begin(), waiting_.end(), [&](const Waiting& w) {
            return starts_trouble(w.event.name) && same(w);
        });
        if (start != waiting_.end()) {
            const auto before = waiting_.size();
            const auto index = start - waiting_.begin();
            const auto from = waiting_.begin() + index;
            waiting_.erase(std::remove_if(from, waiting_.end(), same), waiting_.end());
            dropped_ += static_cast<long long>(before - waiting_.size()) + 1;
            return;
        }
    }
    const double due_s = starts_trouble(event.name) ? at_s + hold_s_ : at_s;
    if (waiting_.empty() && !starts_trouble(event.name)) {
        pass_(event);
        return;
    }
    waiting_.push_back({event, due_s});
}

void HoldBack::release_due(double now_s) {
    while (!waiting_.empty() && waiting_.front().due_s <= now_s) {
        const analysis::Event event = std::move(waiting_.front().event);
        waiting_.pop_front();
        pass_(event);
    }
}

}  // namespace rivo::notify
