#pragma once

#include <cstddef>
#include <deque>
#include <istream>
#include <optional>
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

// Reads a session record (the text form of base/session_text.hpp) from a stream, one exchange
// at a time, holding no more of it than the exchange under way: a record of any length is
// read in the same memory. A place in the record can be kept and gone back to (the stream
// must be seekable for that), so that a player can look ahead and come back.
//
// Two kinds of damage are passed over with a warning instead of refusing the record: a last
// line without its line end (the writer stopped part of the way through it: killed, or the
// power lost), where the record then ends; and a line that is no entry, right before a
// session's header (such a cut line, then a new run appending its own session).
class SessionReader {
  public:
    // The longest line read; a longer one is refused rather than held in memory.
    static constexpr std::size_t kLongestLine = 65536;

    // `name` names the source in messages. The stream must outlive the reader.
    SessionReader(std::istream& in, std::string name);

    // The next exchange, or nothing at the end of the record. Throws std::runtime_error naming
    // the source and line of an entry that cannot be read, or the failed read.
    std::optional<ReplayExchange> next();

    // What the receiver said before the first command: whole once the first exchange was
    // handed out, or the end reached.
    const std::vector<ReplayAnswer>& opening() const { return opening_; }
    // The damage passed over so far, each a message naming its line.
    const std::vector<std::string>& warnings() const { return warnings_; }
    // Line events (opened, hang-up, ...) and the times of the first and last entry, of the
    // part read so far.
    std::size_t events() const { return events_; }
    double first_s() const { return first_s_; }
    double last_s() const { return last_s_; }

    // Everything the reader knows at one point of the record: keeping it costs one exchange.
    struct Place {
        std::streamoff offset = 0;               // of the next line
        int line = 0;                            // lines read
        std::string typing;                      // a command's bytes until its carriage return
        std::optional<ReplayExchange> building;  // whose answers are still coming
        std::deque<ReplayExchange> ready;        // whole, not handed out yet
        double command_s = 0;                    // when the building exchange's command ended
        bool at_end = false;
    };
    const Place& place() const { return place_; }
    void go_to(const Place& place);
    void rewind() { go_to(Place{}); }

  private:
    enum class LineEnd { whole, cut, none };
    LineEnd read_line(std::string& line);
    void read_entry_line();
    void take(const std::string& line);
    void finish();
    void warn(const std::string& text);

    std::istream& in_;
    std::string name_;
    Place place_;
    std::streamoff end_ = -1;  // where a cut last line begins: the record ends there
    int furthest_line_ = 0;    // lines read so far in the furthest pass
    std::vector<ReplayAnswer> opening_;
    bool opening_done_ = false;
    std::vector<std::string> warnings_;
    std::size_t events_ = 0;
    bool any_entry_ = false;
    double first_s_ = 0, last_s_ = 0;
};

}  // namespace rivo::sim
