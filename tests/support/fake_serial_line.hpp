#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "host/clock.hpp"
#include "host/device_string.hpp"
#include "host/line_end_wake.hpp"
#include "host/receive_queue.hpp"
#include "host/serial_line.hpp"

namespace rivo::testing {

// A serial line in fake time: a scripted device behind the real line's receive queue and
// device-string rules. open() parses the device string as the real line does (so it refuses
// the same strings with the same messages) and empties the queue; bytes are scripted to arrive
// at given times and enter the queue when the clock has reached them, so reads fail exactly as
// on the real line (an empty queue, an overflow, a line error). Written bytes are recorded with
// the time they were written, and an optional peer is told about each write so that it can
// answer.
class FakeSerialLine : public SerialLine {
  public:
    struct Written {
        unsigned char byte;
        double time_s;  // the fake clock's monotonic time
    };

    explicit FakeSerialLine(Clock& clock) : clock_(clock) {}

    void open(const std::string& device_string) override;
    std::size_t bytes_waiting() override;
    unsigned char read() override;
    // The scripted arrival time of the byte read() took, in fake time.
    std::optional<double> received_at_s() const override { return read_received_at_s_; }
    void write(std::string_view bytes) override;
    void close() override {
        open_ = false;
        scan_.valid = false;
    }
    // Whether the device is there; only reported (a session record notes the changes), it
    // changes nothing else of the line.
    bool connected() const override { return connected_; }
    unsigned long long hang_ups() const override { return hang_ups_; }
    // Going away counts as a hang-up.
    void set_connected(bool connected) {
        if (connected_ && !connected) ++hang_ups_;
        connected_ = connected;
    }
    // In fake time nothing calls the wake: a test's console waits through wait_for_bytes, which
    // follows the same marks.
    void set_wake(std::function<void()> wake, std::vector<std::string> marks) override;
    // Moves fake time on to the arrival of the next line end that wakes (see LineEndWake), or
    // of the byte that would fill half the queue, or by timeout_s when none comes sooner, as
    // the real line wakes the console's wait.
    void wait_for_bytes(Clock& clock, double timeout_s);

    // Scripting ----------------------------------------------------------------------------
    // Bytes that arrive at the given time (now by default), in order after earlier ones.
    void arrive(std::string_view bytes, double at_s = -1);
    // Bytes that arrive one after the other, each byte_time_s after the one before.
    void arrive_paced(std::string_view bytes, double byte_time_s, double start_s = -1);
    // A byte received with a line error (framing, overrun, break).
    void arrive_with_line_error(unsigned char byte, double at_s = -1);
    // Fails the next open of a well-formed device string with this message, as a device that
    // refuses to open would ("" to open normally).
    void fail_open_with(std::string message) { open_failure_ = std::move(message); }
    // Called with every byte written.
    void set_peer(std::function<void(unsigned char)> peer) { peer_ = std::move(peer); }
    // Whether written bytes are kept for written() (they are by default). A long run that only
    // needs the peer turns it off, so the record does not grow for hours.
    void keep_written(bool keep) { keep_written_ = keep; }

    // Inspection ---------------------------------------------------------------------------
    const std::vector<Written>& written() const { return written_; }
    std::string written_text() const;
    const std::string& device_string() const { return device_string_; }
    // The device and speed the last well-formed device string named.
    const SerialDevice& device() const { return device_; }
    bool is_open() const { return open_; }
    int open_count() const { return open_count_; }
    std::size_t scripted_pending() const { return incoming_.size() - head_; }
    double last_arrival_s() const { return last_arrival_s_; }

  private:
    struct Incoming {
        unsigned char byte;
        double at_s;
        bool line_error;
    };
    // What a wait found among the scripted bytes, kept for the next wait while only deliveries
    // and later arrivals came between: the far end may have kilobytes on their way, and looking
    // through all of them at every wait was most of what a run in fake time cost.
    struct WakeScan {
        bool valid = false;
        std::size_t next = 0;   // the number, counted from the first arrival, of the next byte
        std::size_t count = 0;  // bytes in the queue once those before it are delivered
        LineEndWake rule{};
        double latest_s = 0;          // the latest arrival time of the bytes before it
        bool wakes = false;           // the byte before it wakes
        bool woken_by_count = false;  // ... by filling half the queue, not as a line end
        bool drops = false;           // a byte before it would be dropped at a full queue
    };
    void deliver_due();
    void make_room(std::size_t bytes);
    void push_incoming(const Incoming& in);
    const Incoming& pending(std::size_t i) const { return incoming_[head_ + i]; }
    double wait_for_wake_s(double now_s);
    void byte_taken();
    static unsigned char as_read(const Incoming& in);  // a line error sets the top bit

    Clock& clock_;
    // Scripted bytes in arrival order; those before head_ are delivered. The line is asked
    // whether a byte is due at every check point, two for every byte read, so the time of the
    // next one is kept at hand.
    std::vector<Incoming> incoming_;
    std::size_t head_ = 0;
    double next_due_s_ = std::numeric_limits<double>::infinity();
    ReceiveQueue queue_;
    std::vector<Written> written_;
    std::function<void(unsigned char)> peer_;
    std::function<void()> wake_;
    std::vector<std::string> wake_marks_;
    LineEndWake wake_rule_;  // fed with every byte queued
    std::string device_string_;
    SerialDevice device_;
    std::string open_failure_;
    double last_arrival_s_ = 0;
    double read_received_at_s_ = 0;
    bool open_ = false;
    bool connected_ = true;
    unsigned long long hang_ups_ = 0;
    int open_count_ = 0;
    bool keep_written_ = true;
    std::size_t delivered_ = 0;  // scripted bytes taken from incoming_ so far
    WakeScan scan_;
};

}  // namespace rivo::testing
