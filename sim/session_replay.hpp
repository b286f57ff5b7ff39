#pragma once

#include <cstddef>
#include <istream>
#include <string>
#include <vector>

namespace rivo::sim {

// A session record read as the exchanges a receiver took part in: each command the monitor
// sent (up to and including its carriage return) and the bytes the receiver sent after it, up
// to the next command, each line of them with its time after the command's carriage return.
struct ReplayAnswer {
    double after_s = 0;  // negative for the echo, which comes while the command is typed
    std::string bytes;
};

struct ReplayExchange {
    std::string command;  // with its carriage return
    std::vector<ReplayAnswer> answers;
    int line = 0;  // where the command ends in the record, for messages
};

struct RecordedSession {
    std::vector<ReplayAnswer> opening;  // what the receiver said before the first command
    std::vector<ReplayExchange> exchanges;
    std::size_t events = 0;          // line events (opened, hang-up, ...), kept for the reader only
    double first_s = 0, last_s = 0;  // the times of the first and the last entry
};

// Reads a session record (the text form of host/session_text.hpp). Throws std::runtime_error
// naming the source and line of an entry that cannot be read.
RecordedSession read_session(std::istream& in, const std::string& name);
RecordedSession read_session_file(const std::string& path);

// Serves a recorded session to a monitor: each command it sends is matched against the next
// recorded one, and the receiver's recorded bytes after it are given back with their recorded
// delays. A command that does not match is complained about and answered as the next
// exchange with that command is; one the rest of the session does not hold gets no answer. At
// the end the player falls silent, or starts over when looping.
class SessionPlayer {
  public:
    struct Reply {
        double at_s;  // when to start sending, in the caller's time
        std::string bytes;
    };

    SessionPlayer(RecordedSession session, bool loop);

    // One byte the monitor sent, at now_s. Returns what to send and when; sets complaint to a
    // one-line message (else empties it) when the command does not match the record.
    std::vector<Reply> on_byte(unsigned char byte, double now_s, std::string& complaint);

    // True once every exchange has been served (never while looping).
    bool finished() const { return !loop_ && next_ >= session_.exchanges.size(); }
    std::size_t served() const { return served_; }

  private:
    void serve(const ReplayExchange& exchange, double now_s, std::vector<Reply>& replies);

    RecordedSession session_;
    bool loop_;
    std::size_t next_ = 0;
    std::size_t served_ = 0;
    bool opened_ = false;
    bool said_finished_ = false;
    std::string command_;  // what the monitor has typed of its current command
};

}  // namespace rivo::sim
