#pragma once

#include <string>

namespace rivo {

class Screen;

// What one drawn status report leaves behind for the outputs (data log, snapshots, the HTTP
// view): the numbers that drew the picture at full precision and the receiver's own texts.
// Built after the picture is complete, by the hand-off alone (decode/report_handoff); an output
// gets it by const reference and never reaches back into the monitor's state.
struct StatusReport {
    double host_utc_s = 0;              // when the report was drawn, seconds since 1970 UTC
    long long number = 0;               // 1 for the first report drawn since start
    std::string receiver_time;          // the receiver's date and time text, up to its line's end
    int lock_code = 0;                  // receiver/lock_states.hpp: 4 locked, ... 0 no state marked
    std::string status_word;            // as printed after the code, e.g. " LOCKED"
    std::string pps_text;               // the 1PPS field as the receiver sent it
    float raw_pps_ns = 0;               // this report's 1PPS offset
    float smoothed_pps_ns = 0;          // the smoothed offset the phase trace drew
    std::string efc_text;               // the last EFC answer's text
    float efc_value = 0;                // the EFC value the charts drew
    std::string track_text, view_text;  // satellites tracked and in view, as sent
    double track_count = 0, view_count = 0;  // their values, as they entered the smoothing
    float smoothed_track = 0, smoothed_view = 0;
    float update_interval_s = 0;
    // Whether the reply held a whole status screen. One that did not (the clear command's
    // exchange after start-up or a speed change) drew a picture, but its values are not data.
    bool complete = true;
};

// Something that takes every drawn report: registered in Monitor::outputs by the program
// when an option asks for it. publish() runs on the main loop's thread and must neither
// throw nor wait: a slow disk or client is the output's business, never the monitor's.
class ReportOutput {
  public:
    virtual ~ReportOutput() = default;
    virtual void publish(const StatusReport& report, const Screen& picture) = 0;
};

}  // namespace rivo
