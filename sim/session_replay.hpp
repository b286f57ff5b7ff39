#pragma once

#include <cstddef>
#include <istream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "sim/session_reader.hpp"

namespace rivo::sim {

// A whole session record in memory, for the short records of tests.
struct RecordedSession {
    std::vector<ReplayAnswer> opening;  // what the receiver said before the first command
    std::vector<ReplayExchange> exchanges;
    std::size_t events = 0;          // line events (opened, hang-up, ...), kept for the reader only
    double first_s = 0, last_s = 0;  // the times of the first and the last entry
    std::vector<std::string> warnings;  // damage passed over (see SessionReader)
};

// Reads a session record (the text form of base/session_text.hpp). Throws std::runtime_error
// naming the source and line of an entry that cannot be read.
RecordedSession read_session(std::istream& in, const std::string& name);
// The same from a file, refused as open_session_file() refuses one.
RecordedSession read_session_file(const std::string& path);

// Where a player takes its exchanges from: a record in memory, or a file read as a stream
// (streamed_session.hpp).
class ExchangeSource {
  public:
    virtual ~ExchangeSource() = default;
    virtual const std::vector<ReplayAnswer>& opening() const = 0;
    // The exchange at the current place; nullptr past the last.
    virtual const ReplayExchange* current() const = 0;
    virtual void advance() = 0;
    virtual void rewind() = 0;
    // Moves to the first exchange from the current one on whose command is `command`, or, when
    // wrap, to the first such in the whole record. Where there is none, stays and says false.
    virtual bool find(const std::string& command, bool wrap) = 0;
};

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
    SessionPlayer(std::unique_ptr<ExchangeSource> source, bool loop);

    // One byte the monitor sent, at now_s. Returns what to send and when; sets complaint to a
    // one-line message (else empties it) when the command does not match the record.
    std::vector<Reply> on_byte(unsigned char byte, double now_s, std::string& complaint);

    // True once every exchange has been served (never while looping).
    bool finished() const { return !loop_ && source_->current() == nullptr; }
    std::size_t served() const { return served_; }

  private:
    void serve(const ReplayExchange& exchange, double now_s, std::vector<Reply>& replies);
    bool find(const std::string& command);

    std::unique_ptr<ExchangeSource> source_;
    bool loop_;
    std::size_t served_ = 0;
    bool opened_ = false;
    bool said_finished_ = false;
    std::string command_;  // what the monitor has typed of its current command
    // Commands the record holds nowhere from the current place on, so that one sent again
    // and again does not send the player through the whole record each time. (The place
    // only moves forward, or, looping, such a command is in the record nowhere at all.)
    std::set<std::string> absent_;
};

}  // namespace rivo::sim
