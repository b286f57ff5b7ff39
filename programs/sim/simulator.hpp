#pragma once

#include <deque>
#include <memory>

#include "platform/serial/pseudo_terminal.hpp"
#include "sim/fault.hpp"
#include "sim/options.hpp"
#include "programs/sim/byte_record.hpp"
#include "programs/sim/link_path.hpp"
#include "programs/sim/paced_output.hpp"
#include "programs/sim/session_file.hpp"
#include "sim/receiver.hpp"
#include "sim/session_replay.hpp"
#include "sim/streamed_session.hpp"

namespace rivo::sim {

// The rivo-sim program: the receiver model on a pseudo-terminal, in one thread around poll().
// It sleeps until a byte arrives, a paced byte is due, a fault falls due, the line comes back
// after a hang-up, the run ends or a signal asks it to stop.
class Simulator {
  public:
    // Sets everything up and prints the link path; throws std::runtime_error on refusal.
    // stop_fd: a descriptor that becomes readable when the program is asked to stop.
    Simulator(const Options& options, int stop_fd);
    ~Simulator();

    // Runs until the duration is over or stop_fd is readable; returns the exit status.
    int run();

  private:
    double elapsed_s() const;
    // The receiver's time since switch-on: the simulator's own, moved on by --start-at.
    double receiver_s(double now_s) const;
    void start_faults(double now_s);
    void take_input(double now_s);
    void hang_up(double down_s, double now_s);
    void come_back();
    void take_replay_bytes(const unsigned char* bytes, std::size_t count, double now_s);
    void send_due_replies(double now_s);

    Options options_;
    int stop_fd_;
    double started_s_;
    Receiver receiver_;
    FaultSchedule faults_;
    ByteRecord record_;
    ByteRecord sent_record_;
    SessionFile session_;
    LinkPath link_;
    std::unique_ptr<PseudoTerminal> terminal_;
    PacedOutput output_;
    double back_at_s_ = -1;  // when a hung-up line comes back; negative while it is up
    std::unique_ptr<SessionPlayer> player_;     // with --replay: answers in place of the model
    std::deque<SessionPlayer::Reply> replies_;  // the player's answers, by when they are due
};

}  // namespace rivo::sim
