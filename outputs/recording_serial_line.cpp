#include "outputs/recording_serial_line.hpp"

#include <algorithm>
#include <limits>
#include <optional>

#include "base/failure.hpp"

namespace rivo::outputs {

RecordingSerialLine::RecordingSerialLine(SerialLine& line, Clock& clock, LineWriter& writer,
                                         const std::string& recorded_by)
    : line_(line),
      clock_(clock),
      writer_(writer),
      recorder_([this](const std::string& text) { writer_.write(text); }),
      started_s_(clock.monotonic_s()) {
    // Every session starts behind its own header: in a file that holds sessions already as in
    // a new one, and again at the top of the new file a reopen or a removed file leads to, so
    // that each file reads as a record on its own.
    const std::string header = session::header_line(recorded_by, clock.utc_s());
    writer_.set_header(header);
    if (!writer_.header_due()) writer_.write(header + "\n");
}

RecordingSerialLine::~RecordingSerialLine() {
    pass_all();
    recorder_.flush();
}

void RecordingSerialLine::event(const std::string& text) {
    waiting_.push_back({now_s(), text, true});
}

double RecordingSerialLine::now_s() {
    return clock_.monotonic_s() - started_s_;
}

void RecordingSerialLine::watch_connection() {
    if (!open_) return;
    const bool connected = line_.connected();
    if (connected == was_connected_) return;
    was_connected_ = connected;
    event(connected ? "back" : "hang-up");
}

void RecordingSerialLine::open(const std::string& device_string) {
    try {
        line_.open(device_string);
    } catch (const Failure& failure) {
        event("open-failed " + device_string + ": " + failure.what());
        throw;
    }
    open_ = true;
    was_connected_ = true;
    event("open " + device_string);
    watch_connection();
}

double RecordingSerialLine::received_s() {
    const std::optional<double> at_s = line_.received_at_s();
    if (!at_s) return now_s();
    // Nothing the line gives can predate the open, which comes after the record's start.
    return std::max(0.0, *at_s - started_s_);
}

void RecordingSerialLine::pass_until(double time_s) {
    while (!waiting_.empty() && waiting_.front().time_s <= time_s) {
        const Waiting& first = waiting_.front();
        if (first.event) {
            recorder_.event(first.time_s, first.bytes);
        } else {
            recorder_.sent(first.time_s, first.bytes);
        }
        waiting_.pop_front();
    }
}

void RecordingSerialLine::pass_all() {
    pass_until(std::numeric_limits<double>::infinity());
}

std::size_t RecordingSerialLine::bytes_waiting() {
    const std::size_t waiting = line_.bytes_waiting();
    watch_connection();
    // With nothing queued, everything that came off the line up to now has been read: what was
    // sent and the events can take their place, and a received entry may end at a pause. A
    // byte still queued may have come right after the last one read, however late it is taken.
    if (waiting == 0) {
        pass_all();
        recorder_.tick(now_s());
    }
    return waiting;
}

unsigned char RecordingSerialLine::read() {
    try {
        const unsigned char byte = line_.read();
        const double at_s = received_s();
        pass_until(at_s);  // what went out or happened before this byte came stands before it
        recorder_.received(at_s, std::string_view(reinterpret_cast<const char*>(&byte), 1));
        return byte;
    } catch (const Failure& failure) {
        event(std::string("read-failed ") + failure.what());
        throw;
    }
}

void RecordingSerialLine::write(std::string_view bytes) {
    waiting_.push_back({now_s(), std::string(bytes)});
    try {
        line_.write(bytes);
    } catch (const Failure& failure) {
        event(std::string("write-failed ") + failure.what());
        throw;
    }
}

void RecordingSerialLine::close() {
    const bool was_open = open_;
    open_ = false;
    line_.close();
    if (!was_open) return;
    event("close");
    pass_all();  // nothing queued is read after a close
}

}  // namespace rivo::outputs
