#pragma once

#include <string>
#include <vector>

namespace rivo::analysis {

// One thing worth telling someone about the receiver: lock lost or regained, a state change
// while unlocked, the receiver silent or answering again, the port gone or back, a threshold
// crossed, the monitor started or stopping. Made by the event detector from the reports and
// the line's state; every way out (the journal lines, the events file, the notify command,
// MQTT, the web view) writes the same record.
struct Event {
    // One figure of the event, in the order it is told: a number's text is written bare in
    // JSON, anything else as a string.
    struct Figure {
        std::string name;  // e.g. "holdover_s", "efc_entry", "pps_offset_ns"
        std::string text;
        bool is_number = true;
    };

    std::string name;       // "started", "lock_lost", "lock_regained", ...
    double host_utc_s = 0;  // when it was seen, host clock, seconds since 1970 UTC
    long long report = 0;   // the number of the report that made it; 0 when none did
    std::string message;    // one line a person reads
    std::vector<Figure> figures;
    // Its syslog priority: 4 (warning) for trouble, 5 (notice) for its end, 6 (info) for the
    // rest; the journal line starts with it.
    int priority = 6;
    // The receiver it is about, when the program watches more than one (rivo-fleet); empty:
    // the one receiver of the program that made it, which each way out names itself.
    std::string receiver;
};

// Takes each event as it is made, on the main loop's thread: must neither throw nor wait.
class EventListener {
  public:
    virtual ~EventListener() = default;
    virtual void on_event(const Event& event) = 0;
};

}  // namespace rivo::analysis
