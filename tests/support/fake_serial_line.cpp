#include "tests/support/fake_serial_line.hpp"

#include <algorithm>
#include <cstddef>
#include <limits>

#include "base/failure.hpp"

namespace rivo::testing {

void FakeSerialLine::open(const std::string& device_string) {
    open_ = false;  // opening an open line closes it first, as the real one does
    device_string_ = device_string;
    device_ = parse_device_string(device_string);
    if (!open_failure_.empty()) fail(open_failure_);
    queue_.clear();
    wake_rule_ = LineEndWake(wake_marks_);
    scan_.valid = false;
    open_ = true;
    ++open_count_;
}

void FakeSerialLine::arrive(std::string_view bytes, double at_s) {
    const double at = at_s < 0 ? clock_.monotonic_s() : at_s;
    make_room(bytes.size());
    for (char c : bytes) push_incoming({static_cast<unsigned char>(c), at, false});
    last_arrival_s_ = at;
}

void FakeSerialLine::arrive_paced(std::string_view bytes, double byte_time_s, double start_s) {
    double at = start_s < 0 ? clock_.monotonic_s() : start_s;
    make_room(bytes.size());
    for (char c : bytes) {
        at += byte_time_s;
        push_incoming({static_cast<unsigned char>(c), at, false});
    }
    last_arrival_s_ = at;
}

void FakeSerialLine::arrive_with_line_error(unsigned char byte, double at_s) {
    const double at = at_s < 0 ? clock_.monotonic_s() : at_s;
    push_incoming({byte, at, true});
}

void FakeSerialLine::make_room(std::size_t bytes) {
    // A block arrives byte by byte: room for all of it first, and more than that, so that a
    // long run of small arrivals does not move the queue each time.
    const std::size_t needed = incoming_.size() + bytes;
    if (needed > incoming_.capacity()) incoming_.reserve(std::max(needed, 2 * incoming_.size()));
}

void FakeSerialLine::push_incoming(const Incoming& in) {
    incoming_.push_back(in);
    next_due_s_ = incoming_[head_].at_s;
}

void FakeSerialLine::deliver_due() {
    const double now = clock_.monotonic_s();
    if (now < next_due_s_) return;
    while (head_ < incoming_.size() && incoming_[head_].at_s <= now) {
        const Incoming in = incoming_[head_++];
        ++delivered_;
        if (!open_) scan_.valid = false;  // dropped unseen, unlike a wait's scan foresees
        if (open_ && queue_.push(in.byte, in.line_error, in.at_s)) wake_rule_.feed(as_read(in));
    }
    if (head_ == incoming_.size()) {
        incoming_.clear();
        head_ = 0;
    } else if (head_ >= ReceiveQueue::kCapacity && 2 * head_ >= incoming_.size()) {
        // Bytes scripted far ahead: the delivered ones are let go now and then, not each time.
        incoming_.erase(incoming_.begin(), incoming_.begin() + static_cast<std::ptrdiff_t>(head_));
        head_ = 0;
    }
    next_due_s_ = head_ < incoming_.size() ? incoming_[head_].at_s
                                           : std::numeric_limits<double>::infinity();
}

unsigned char FakeSerialLine::as_read(const Incoming& in) {
    return static_cast<unsigned char>(in.line_error ? in.byte | 0x80 : in.byte);
}

void FakeSerialLine::set_wake(std::function<void()> wake, std::vector<std::string> marks) {
    wake_ = std::move(wake);
    wake_marks_ = std::move(marks);
    wake_rule_ = LineEndWake(wake_marks_);
    scan_.valid = false;
}

void FakeSerialLine::wait_for_bytes(Clock& clock, double timeout_s) {
    deliver_due();
    clock.sleep_s(std::min(timeout_s, wait_for_wake_s(clock.monotonic_s())));
}

double FakeSerialLine::wait_for_wake_s(double now_s) {
    // Like the real line: woken by the next line end to arrive that wakes, or when the queue
    // would be half full. Bytes already waiting do not end the wait (a character pause leaves
    // them). A byte is delivered no sooner than every byte scripted before it (a script may put
    // bytes due now behind paced ones still to come), so the wait ends when that is.
    // Deliveries since the last scan went as it foresaw, so it goes on from where it stopped,
    // unless they have gone past it: past the byte that wakes, or past the last byte it saw.
    const bool overtaken = scan_.wakes ? delivered_ >= scan_.next : delivered_ > scan_.next;
    if (!scan_.valid || overtaken) {
        scan_ = WakeScan{.valid = true,
                         .next = delivered_,
                         .count = queue_.size(),
                         .rule = wake_rule_,
                         .latest_s = now_s};
    }
    while (!scan_.wakes && scan_.next < delivered_ + scripted_pending()) {
        const Incoming& in = pending(scan_.next - delivered_);
        ++scan_.next;
        scan_.latest_s = std::max(scan_.latest_s, in.at_s);
        if (scan_.count >= ReceiveQueue::kCapacity) {
            scan_.drops = true;  // would be dropped
            continue;
        }
        ++scan_.count;
        scan_.wakes = scan_.rule.feed(as_read(in));
        scan_.woken_by_count = !scan_.wakes && scan_.count >= ReceiveQueue::kWakeBytes;
        scan_.wakes = scan_.wakes || scan_.woken_by_count;
    }
    // At least a little: a wait must always move fake time on.
    if (scan_.wakes) return std::max(scan_.latest_s - now_s, 1e-6);
    return std::numeric_limits<double>::infinity();
}

std::size_t FakeSerialLine::bytes_waiting() {
    deliver_due();
    return queue_.size();
}

unsigned char FakeSerialLine::read() {
    deliver_due();
    const unsigned char byte = queue_.take();
    read_received_at_s_ = queue_.taken_received_at_s();
    byte_taken();
    return byte;
}

void FakeSerialLine::byte_taken() {
    // One byte fewer ahead of every byte the last scan looked at: the same line ends wake, the
    // half-full queue comes later. Where the scan saw bytes dropped, fewer may be now.
    if (!scan_.valid || scan_.drops) {
        scan_.valid = false;
        return;
    }
    --scan_.count;  // the queue held the byte, so the scan counted it
    if (scan_.woken_by_count) scan_.wakes = scan_.woken_by_count = false;
}

void FakeSerialLine::write(std::string_view bytes) {
    const double now = clock_.monotonic_s();
    for (char c : bytes) {
        if (keep_written_) written_.push_back({static_cast<unsigned char>(c), now});
        if (peer_) peer_(static_cast<unsigned char>(c));
    }
}

std::string FakeSerialLine::written_text() const {
    std::string text;
    text.reserve(written_.size());
    for (const auto& w : written_) text.push_back(static_cast<char>(w.byte));
    return text;
}

}  // namespace rivo::testing
