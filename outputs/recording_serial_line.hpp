#pragma once

#include <deque>
#include <optional>
#include <string>

#include "base/session_text.hpp"
#include "host/clock.hpp"
#include "host/serial_line.hpp"
#include "outputs/line_writer.hpp"

namespace rivo::outputs {

// A serial line that passes everything to another and writes a session record of it: the
// bytes sent and received, with their time since the record started (a received byte's time
// is when the line says it came off the wire, not when the monitor read it), and the events
// (opened, open failed, hung up, back, read or write failed, closed). It adds no waiting and
// changes nothing the monitor sees: a failure of the line is recorded and passed on as it was.
class RecordingSerialLine : public SerialLine {
  public:
    RecordingSerialLine(SerialLine& line, Clock& clock, LineWriter& writer,
                        const std::string& recorded_by);
    ~RecordingSerialLine() override;

    void open(const std::string& device_string) override;
    std::size_t bytes_waiting() override;
    unsigned char read() override;
    void write(std::string_view bytes) override;
    void set_wake(std::function<void()> wake, std::vector<std::string> marks) override {
        line_.set_wake(std::move(wake), std::move(marks));
    }
    void close() override;
    bool connected() const override { return line_.connected(); }
    unsigned long long hang_ups() const override { return line_.hang_ups(); }
    std::optional<double> received_at_s() const override { return line_.received_at_s(); }

  private:
    double now_s();
    double received_s();  // when the byte just read came off the line, since the start
    void event(const std::string& text);
    // What was sent, and the events, wait here until every byte received before them has been
    // read, so that the record keeps the order of the wire: the monitor reads bytes that came
    // in while it was sending only after the command, and those that came before a hang-up or
    // a failed read only after it noticed.
    void pass_until(double time_s);
    void pass_all();
    void watch_connection();

    SerialLine& line_;
    Clock& clock_;
    LineWriter& writer_;
    session::Recorder recorder_;
    struct Waiting {
        double time_s;
        std::string bytes;  // sent, or an event's text
        bool event = false;
    };
    std::deque<Waiting> waiting_;
    double started_s_;
    bool was_connected_ = true;
    bool open_ = false;
};

}  // namespace rivo::outputs
