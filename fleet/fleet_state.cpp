/*
 * Turns MQTT messages under one topic root into a state word per receiver and the time that state
 * began. The topic names the receiver, the suffix picks the handler that stores the payload, and
 * settle then chooses the word from what is stored. Events from the monitors, from the events file
 * and from the fleet itself all go through note, so they set the same flags. Past events go to
 * recall before live messages, oldest first, because later ones overwrite earlier marks. tick has
 * to be called regularly, since a quiet monitor sends nothing that would run settle.
 */
#include "fleet/fleet_state.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "base/json_reader.hpp"
#include "base/utc_time.hpp"
#include "outputs/events_file_reader.hpp"
#include "receiver/lock_states.hpp"

namespace rivo::fleet {

namespace {

// Builds the subscriptions and also filters incoming topics; take handles a suffix that is neither
// state nor event as availability, so a new one needs its own branch there.
constexpr const char* kSuffixes[] = {"state", "event", "availability", "receiver_availability"};

bool is_lock_event(const std::string& name) {
    return name == "lock_lost" || name == "lock_regained" || name == "state_changed" ||
           name == "started";
}

// Clamped before the cast, because casting a double outside the range of long long is undefined:
// 89.6 gives "90 s", -3 gives "0 s".
std::string seconds_text(double seconds) {
    return std::to_string(static_cast<long long>(std::clamp(std::round(seconds), 0.0, 9e15))) +
           " s";
}

}  // namespace

FleetState::FleetState(std::string topic_root, analysis::EventListener& events,
                       std::optional<double> forget_after_s)
    : root_(std::move(topic_root)), events_(events), forget_after_s_(forget_after_s) {}

std::vector<std::string> FleetState::subscriptions() const {
    std::vector<std::string> filters;
    for (const char* suffix : kSuffixes) filters.push_back(root_ + "/+/" + suffix);
    return filters;
}

// Finds or adds a receiver and counts it as heard of at now_s, which puts off its forgetting in
// tick. The reference outlives changes to other receivers, as std::map does not move its nodes.
FleetState::Receiver& FleetState::receiver(const std::string& name, double now_s) {
    auto [found, added] = receivers_.try_emplace(name);
    if (added) {
        found->second.name = name;
        found->second.first_s = now_s;
        changed_ = true;
    }
    found->second.message_s = now_s;
    return found->second;
}

void FleetState::take(const notify::MqttMessage& m, double now_s) {
    // ROOT/NAME/SUFFIX, NAME one level, not empty.
    if (m.topic.size() <= root_.size() + 1 || m.topic.compare(0, root_.size(), root_) != 0 ||
        m.topic[root_.size()] != '/')
        return;
    const std::string rest = m.topic.substr(root_.size() + 1);
    const std::size_t slash = rest.find('/');
    if (slash == 0 || slash == std::string::npos) return;
    const std::string name = rest.substr(0, slash);
    const std::string suffix = rest.substr(slash + 1);
    if (std::find(std::begin(kSuffixes), std::end(kSuffixes), suffix) == std::end(kSuffixes))
        return;
    // An empty retained message clears a topic: it tells nothing of a receiver.
    if (m.payload.empty()) return;
    // Checked before receiver() is called, so an oversized payload adds no receiver and does not
    // count as hearing from one.
    if (m.payload.size() > kLargestPayload) {
        ++unread_;
        return;
    }
    Receiver& r = receiver(name, now_s);
    if (suffix == "state") {
        take_state(r, m, now_s);
    } else if (suffix == "event") {
        take_event(r, m);
    } else {
        take_availability(r, suffix == "availability", m.payload, m.retain, now_s);
    }
    settle(r, now_s);
}

// Readings absent from this document are cleared, not carried over from the one before; a payload
// that is no JSON object leaves them as they were.
void FleetState::take_state(Receiver& r, const notify::MqttMessage& m, double now_s) {
    const std::optional<JsonValue> doc = parse_json(m.payload);
    if (!doc || doc->kind() != JsonValue::Kind::Object) {
        ++unread_;
        return;
    }
    const JsonValue* report = doc->find("last_report");
    const bool has_report = report != nullptr && report->kind() == JsonValue::Kind::Object;
    const auto read = [&](const char* name) -> std::optional<double> {
        return has_report ? report->number(name) : std::nullopt;
    };
    r.have_state = true;
    changed_ = true;
    if (const auto utc = doc->string("last_report_utc")) {
        r.last_report_utc_s = parse_utc_time(*utc);
    } else {
        r.last_report_utc_s.reset();
    }
    // A state kept by the broker is as old as its report, not as the moment it came.
    r.heard_s = now_s;
    // A kept state reported at 400 and received at 1000 counts as heard at 400. The min stops a
    // monitor's clock that runs ahead from putting heard_s in the future.
    if (m.retain && r.last_report_utc_s) r.heard_s = std::min(now_s, *r.last_report_utc_s);
    // A kept "offline" that came before the kept state: the monitor's last report is the best
    // known time of its going.
    if (r.offline_guessed && r.monitor_online == false && r.last_report_utc_s)
        r.offline_s = *r.last_report_utc_s;
    if (r.told_not_heard && !m.retain) {
        r.told_not_heard = false;
        tell(r, "receiver_heard", 5, r.name + ": its monitor's state comes again", now_s);
    }
    const auto code = read("lock_code");
    // The range is tested before the cast, so a huge number cannot overflow the int. A missing
    // code or one outside -1 to 9 becomes -1.
    r.lock_code = code && *code >= -1 && *code <= 9 ? static_cast<int>(*code) : -1;
    r.lock_word = has_report ? report->string("lock_word").value_or("") : "";
    r.pps_offset_ns = read("pps_offset_smoothed_ns");
    if (!r.pps_offset_ns) r.pps_offset_ns = read("pps_offset_ns");
    r.efc = read("efc");
    r.tracked = read("tracked");
    r.holdover_s = doc->number("holdover_s");
    r.update_interval_s = doc->number("update_interval_s");
    if (!r.update_interval_s) r.update_interval_s = read("update_interval_s");
    r.silence_limit_s = doc->number("silence_limit_s");
    r.view_url = doc->string("view_url").value_or("");
    // A state says how the receiver stands now, except one the broker kept from before the
    // receiver fell silent (a monitor's document from before the receiver's own flags came
    // with each state says nothing of that).
    const bool older_than_silence = m.retain && r.silent_s && r.last_report_utc_s &&
                                    *r.last_report_utc_s <= *r.silent_s;
    const auto answering = doc->boolean("receiver_answering");
    const auto port_open = doc->boolean("port_open");
    // An explicit answer wins, even in a kept state. Without one the state itself is taken as a
    // sign of life, unless it is older: a kept report of 480 does not end a silence that began at
    // 500.
    if (answering) r.silent = !*answering;
    else if (!older_than_silence) r.silent = false;
    // A closed port is believed from any state, an open one only from a state not older than the
    // silence.
    if (port_open && (!older_than_silence || !*port_open)) r.port_gone = !*port_open;
    if (!r.silent && !r.port_gone) r.silent_s.reset();
}

void FleetState::take_event(Receiver& r, const notify::MqttMessage& m) {
    std::optional<analysis::Event> event = outputs::read_event_line(m.payload);
    if (!event) {
        ++unread_;
        return;
    }
    // The fleet names the receiver by its topic, whatever the monitor called it.
    event->receiver = r.name;
    note(r, *event);
    events_.on_event(*event);
}

void FleetState::take_availability(Receiver& r, bool monitor, const std::string& payload,
                                   bool retained, double now_s) {
    const bool online = payload == "online";
    if (!online && payload != "offline") {
        ++unread_;
        return;
    }
    changed_ = true;
    if (!monitor) {
        // The receiver answering while the port is open, or not.
        if (online) {
            r.silent = r.port_gone = false;
            r.silent_s.reset();
        } else if (!r.silent && !r.port_gone) {
            // A kept "offline" carries no time, so silent_s stays empty and settle falls back on
            // the last report's. If the receiver is already silent or its port gone, the earlier
            // time stands.
            r.silent = true;
            if (!retained) r.silent_s = now_s;
        }
        return;
    }
    // A monitor not yet heard of counts as online, so a first live "offline" sets the time and a
    // repeated one keeps it.
    const bool was = r.monitor_online.value_or(true);
    r.monitor_online = online;
    if (!online) {
        // A kept "offline" is as old as what was told of it, or as the monitor's last report.
        if (retained) {
            if (!(r.told_offline && r.offline_s)) {
                r.offline_s = r.last_report_utc_s.value_or(now_s);
                r.offline_guessed = true;
            }
        } else if (was) {
            r.offline_s = now_s;
            r.offline_guessed = false;
        }
    }
    if (!online && !r.told_offline) {
        // Told now, but gone when it went: the event's time is not the start of the state.
        const auto offline_s = r.offline_s;
        const bool guessed = r.offline_guessed;
        tell(r, "monitor_offline", 4, r.name + ": its monitor is offline", now_s);
        // tell goes through note, which sets offline_s to the event's time and clears
        // offline_guessed, so both are put back. With a kept "offline" received at 1000 and a last
        // report at 400, the event says 1000 and the row 400.
        r.offline_s = offline_s;
        r.offline_guessed = guessed;
    } else if (online && r.told_offline) {
        r.told_offline = false;
        r.offline_s.reset();
        tell(r, "monitor_online", 5, r.name + ": its monitor is online again", now_s);
    }
    if (online) r.offline_s.reset();
}

// Marks the receiver without calling the listener, which is what lets recall replay old events
// without telling them again.
void FleetState::note(Receiver& r, const analysis::Event& e) {
    changed_ = true;
    r.last_event = e;
    const std::string& n = e.name;
    if (is_lock_event(n)) r.lock_event_s = e.host_utc_s;
    if (n == "pps_offset_high") r.pps_alarm = true;
    if (n == "pps_offset_normal") r.pps_alarm = false;
    if (n == "satellites_low") r.satellites_alarm = true;
    if (n == "satellites_normal") r.satellites_alarm = false;
    if (n == "pps_offset_high" || n == "satellites_low") r.alarm_s = e.host_utc_s;
    if (n == "monitor_offline") {
        r.told_offline = true;
        r.offline_s = e.host_utc_s;
        r.offline_guessed = false;
    }
    if (n == "monitor_online") r.told_offline = false;
    if (n == "receiver_not_heard") r.told_not_heard = true;
    if (n == "receiver_heard") r.told_not_heard = false;
    if (n == "receiver_silent" || n == "port_lost") {
        (n == "port_lost" ? r.port_gone : r.silent) = true;
        r.silent_s = e.host_utc_s;
    } else if (n == "receiver_answering") {
        r.silent = false;
    } else if (n == "port_back") {
        r.port_gone = false;
    }
}

void FleetState::recall(const analysis::Event& e, double now_s) {
    if (e.receiver.empty()) return;
    // Forgotten before the restart: it stays forgotten until it is heard of again.
    if (e.name == "receiver_forgotten") {
        receivers_.erase(e.receiver);
        return;
    }
    // The time passed is now_s, not the event's, so a restart begins the forgetting period anew.
    // The word is left for the next tick or message to settle.
    Receiver& r = receiver(e.receiver, now_s);
    note(r, e);
}

// The listener runs while callers still hold r, and inside the loop of tick, so it must not drop
// receivers from on_event.
void FleetState::tell(Receiver& r, const char* name, int priority, std::string message,
                      double now_s) {
    analysis::Event e;
    e.name = name;
    e.host_utc_s = now_s;
    e.priority = priority;
    e.message = std::move(message);
    e.receiver = r.name;
    note(r, e);
    events_.on_event(e);
}

void FleetState::tick(double now_s) {
    for (auto it = receivers_.begin(); it != receivers_.end();) {
        Receiver& r = it->second;
        if (forget_after_s_ && now_s - r.message_s > *forget_after_s_) {
            // Told before the erase, since r lives in the map entry. erase returns the next
            // iterator, so continue skips the increment.
            tell(r, "receiver_forgotten", 6,
                 r.name + ": forgotten, nothing heard of it for " + seconds_text(now_s - r.message_s),
                 now_s);
            it = receivers_.erase(it);
            changed_ = true;
            continue;
        }
        settle(r, now_s);
        ++it;
    }
}

bool FleetState::forget(const std::string& name, double now_s) {
    const auto found = receivers_.find(name);
    if (found == receivers_.end()) return false;
    tell(found->second, "receiver_forgotten", 6, name + ": forgotten, as asked", now_s);
    receivers_.erase(found);
    changed_ = true;
    return true;
}

void FleetState::settle(Receiver& r, double now_s) {
    // Not heard: said online (or not said at all), the receiver not known to be silent, and
    // no state for three update intervals (or the monitor's silence limit).
    const double limit_s = r.update_interval_s && *r.update_interval_s > 0 ? 3 * *r.update_interval_s
                           : r.silence_limit_s && *r.silence_limit_s > 0   ? *r.silence_limit_s
                                                                           : kDefaultNotHeard_s;
    const double heard_s = r.have_state ? r.heard_s : r.first_s;
    const bool not_heard = r.monitor_online.value_or(true) && !r.silent && !r.port_gone &&
                           now_s - heard_s > limit_s;
    // settle runs on each tick, so this flag keeps it to one event until a live state clears it in
    // take_state.
    if (not_heard && !r.told_not_heard) {
        r.told_not_heard = true;
        tell(r, "receiver_not_heard", 4,
             r.name + ": no state for " + seconds_text(now_s - heard_s) +
                 " while its monitor says online",
             now_s);
    }

    // The first branch that holds wins, and they run from worst to best as state_rank does: an
    // offline monitor hides a silent receiver, and an alarm shows only while locked.
    std::string word;
    std::optional<double> since;
    if (r.monitor_online == false) {
        word = "offline";
        since = r.offline_s;
    } else if (r.silent || r.port_gone) {
        word = r.port_gone ? "port_gone" : "silent";
        since = r.silent_s ? r.silent_s : r.last_report_utc_s;
    } else if (not_heard) {
        word = "not_heard";
        since = heard_s;
    } else if (r.lock_code == 2) {
        word = "holdover";
        // A report at 10000 with 600 s of holdover puts the start at 9400, however late a kept
        // state arrives.
        if (r.holdover_s && r.last_report_utc_s) since = *r.last_report_utc_s - *r.holdover_s;
        else since = r.lock_event_s;
    } else if (r.lock_code != receiver::kLockedCode) {
        word = std::string(receiver::lock_key(r.lock_code));
        since = r.lock_event_s;
    } else if (r.pps_alarm || r.satellites_alarm) {
        word = "alarm";
        since = r.alarm_s;
    } else {
        word = "locked";
        since = r.lock_event_s;
    }
    // A new word starts at now_s when nothing better is known. While the word stays, an empty
    // since leaves the earlier start alone.
    if (word != r.word) {
        r.word = word;
        r.since_s = since ? since : std::optional<double>(now_s);
        changed_ = true;
    } else if (since && since != r.since_s) {
        r.since_s = since;  // better known now (a holdover's start from its length)
        changed_ = true;
    }
}

std::vector<ReceiverRow> FleetState::rows() const {
    std::vector<ReceiverRow> rows;
    rows.reserve(receivers_.size());
    for (const auto& [name, r] : receivers_) {
        ReceiverRow row;
        row.name = name;
        // The word is empty for a receiver that was recalled but not yet settled.
        row.state = r.word.empty() ? "unknown" : r.word;
        row.since_utc_s = r.since_s;
        row.holdover_s = r.holdover_s;
        row.pps_offset_ns = r.pps_offset_ns;
        row.efc = r.efc;
        row.tracked = r.tracked;
        row.last_report_utc_s = r.last_report_utc_s;
        row.lock_word = r.lock_word;
        row.view_url = r.view_url;
        row.last_event = r.last_event;
        rows.push_back(std::move(row));
    }
    std::sort(rows.begin(), rows.end(), worse_first);
    return rows;
}

// Reading clears the flag, so a second caller would miss the changes the first one took.
bool FleetState::take_changed() {
    return std::exchange(changed_, false);
}

}  // namespace rivo::fleet
