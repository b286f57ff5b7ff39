#pragma once

#include <string>

#include "analysis/event.hpp"
#include "outputs/line_writer.hpp"

namespace rivo::outputs {

// One event as a JSON object on one line (JSON Lines): its time (ISO 8601 UTC and seconds),
// the receiver, its name, priority, report number and message, and its figures, numbers bare.
// The events file, /events.json and the MQTT event topic write this same object; an event
// that names its receiver (a fleet's) is written with that name in place of receiver.
std::string event_json(const analysis::Event& event, const std::string& receiver);

// --events FILE: every event as one line, with the data log's file rules (appended, "-" for
// standard output, reopened on SIGHUP, a failed write counted and said, never fatal).
class EventsFile : public analysis::EventListener {
  public:
    EventsFile(LineWriter& file, std::string receiver)
        : file_(file), receiver_(std::move(receiver)) {}
    void name_receiver(std::string receiver) { receiver_ = std::move(receiver); }
    void on_event(const analysis::Event& event) override {
        file_.write(event_json(event, receiver_) + "\n");
    }

  private:
    LineWriter& file_;
    std::string receiver_;
};

}  // namespace rivo::outputs
