#pragma once

#include "sim/fault.hpp"
#include "sim/receiver.hpp"
#include "tests/support/fake_clock.hpp"
#include "tests/support/fake_serial_line.hpp"
#include "tests/support/paced_line.hpp"

namespace rivo::testing {

// Puts the simulated receiver on the far end of a fake serial line in fake time: every byte
// the monitor writes reaches the receiver at the clock's time, and what the receiver sends back
// arrives paced at the line speed (10 bits a byte), after whatever it is still sending.
class SimLink {
  public:
    SimLink(FakeSerialLine& line, FakeClock& clock, const sim::ReceiverConfig& config = {},
            long long speed_bps = 9600);
    // A receiver that has been on for start_at_s when the clock reads 0, as rivo-sim --start-at
    // has it; it may come with its inner state moved on that far already.
    SimLink(FakeSerialLine& line, FakeClock& clock, sim::Receiver receiver, double start_at_s,
            long long speed_bps = 9600);
    SimLink(const SimLink&) = delete;
    SimLink& operator=(const SimLink&) = delete;

    // Starts a fault now: its bytes follow what is already on the way (a burst arrives all at
    // one moment); silence and hang-up make the receiver deaf and mute for N seconds.
    void inject(sim::FaultKind kind, long long amount);
    // Starts faults when their time comes (seconds of the clock's monotonic time); they are
    // looked at whenever the monitor writes a byte and whenever pump() is called.
    void schedule(const sim::Fault& fault) { schedule_.add(fault); }
    void pump();

    sim::Receiver& receiver() { return receiver_; }
    double byte_time_s() const { return paced_.byte_time_s(); }

  private:
    void on_written(unsigned char byte);
    void send(const std::string& bytes, bool paced);
    double receiver_now_s() const { return clock_.now() + start_at_s_; }

    FakeSerialLine& line_;
    FakeClock& clock_;
    sim::Receiver receiver_;
    double start_at_s_ = 0;
    sim::FaultSchedule schedule_;
    double back_at_s_ = -1;  // when a hung-up line is there again; negative while it is
    PacedLine paced_;        // last: it listens from the moment the rest is ready
};

}  // namespace rivo::testing
