#include "tests/support/sim_link.hpp"

#include <utility>

namespace rivo::testing {

SimLink::SimLink(FakeSerialLine& line, FakeClock& clock, const sim::ReceiverConfig& config,
                 long long speed_bps)
    : SimLink(line, clock, sim::Receiver(config), 0, speed_bps) {}

SimLink::SimLink(FakeSerialLine& line, FakeClock& clock, sim::Receiver receiver, double start_at_s,
                 long long speed_bps)
    : line_(line),
      clock_(clock),
      receiver_(std::move(receiver)),
      start_at_s_(start_at_s),
      paced_(line, clock, PacedLine::byte_time_at(speed_bps),
             [this](unsigned char byte) { on_written(byte); }) {}

void SimLink::send(const std::string& bytes, bool paced) {
    if (bytes.empty()) return;
    if (paced) {
        paced_.send(bytes);
    } else {
        paced_.send_at_once(bytes);
    }
}

void SimLink::inject(sim::FaultKind kind, long long amount) {
    const double now_s = clock_.now();
    if (kind == sim::FaultKind::hang_up) {
        // Nothing reaches the monitor while the line is away; the fake line itself stays open
        // and only says that the device is gone.
        receiver_.inject(sim::FaultKind::silence, amount, receiver_now_s());
        line_.set_connected(false);
        back_at_s_ = now_s + static_cast<double>(amount);
    }
    const sim::Emission emission = receiver_.inject(kind, amount, receiver_now_s());
    send(emission.bytes, emission.paced);
}

void SimLink::pump() {
    if (back_at_s_ >= 0 && clock_.now() >= back_at_s_) {
        line_.set_connected(true);
        back_at_s_ = -1;
    }
    for (const sim::Fault& fault : schedule_.take_due(clock_.now()))
        inject(fault.kind, fault.amount);
}

void SimLink::on_written(unsigned char byte) {
    pump();
    send(receiver_.on_byte(byte, receiver_now_s()), true);
}

}  // namespace rivo::testing
