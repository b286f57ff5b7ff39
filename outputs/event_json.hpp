#pragma once

#include <string>

#include "analysis/event.hpp"

namespace rivo::outputs {

// An event as one JSON object on one line (no line feed): its host time (ISO 8601), report
// number, name, syslog priority and message, then its figures under their own names. The
// events file writes it and MQTT's event topic carries it, so both read the same.
std::string event_json(const analysis::Event& event);

}  // namespace rivo::outputs
