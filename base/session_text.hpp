#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

// The text form of a session record: every byte that crossed the serial line, with its time
// and direction, and the line's events, one entry a line, readable and diffable:
//
//   # rivo session record 1, by rivo-monitor 0.1.0, started 2026-12-21T04:17:32.123Z
//   0.000000 = open COM/dev/ttyUSB0:9600,N,8,1,RS,CS0,DS0,RB4096
//   0.512000 > *CLS\r
//   0.540000 < *CLS\r\n
//
// Seconds since the record started (six decimals, the time of the entry's last byte), one
// space, the direction ('>' to the receiver, '<' from the receiver, '=' a line event), one
// space, the bytes. Printable ASCII stands as it is; a backslash is "\\"; carriage return,
// line feed and tab are "\r", "\n", "\t"; every other byte, and a space that ends the entry,
// is "\xHH". Lines starting with '#' are comments. Both programs write it; both read it.
namespace rivo::session {

enum class Direction : char { to_receiver = '>', from_receiver = '<', event = '=' };

struct Entry {
    double time_s = 0;
    Direction direction = Direction::event;
    std::string bytes;  // for an event: its text, e.g. "hang-up"
};

// The escaped form of bytes (see above).
std::string escape(std::string_view bytes);
// The bytes of an escaped text, or nothing when an escape is malformed.
std::optional<std::string> unescape(std::string_view text);

// One entry as a line, without the line end.
std::string format_entry(const Entry& entry);

// A line of a record: an entry, or nothing for a comment or an empty line. Sets error (and
// returns nothing) for a line that is neither.
std::optional<Entry> parse_entry(std::string_view line, std::string& error);

// The comment line a record starts with, and how it begins: a file appended to again holds one
// session after another, each behind its own.
inline constexpr std::string_view kHeaderStart = "# rivo session record";
std::string header_line(std::string_view recorded_by, double started_utc_s);

// "2026-12-21T04:17:32.123Z" for seconds since 1970 UTC (milliseconds truncated).
std::string utc_iso8601(double utc_s);

// Groups the bytes of each direction into entries a person can read: what is sent runs up
// to its carriage return, what is received up to its line feed; a run also ends before a
// pause of more than kPauseS, at kLongestRunBytes, when the other side starts a command, and
// before every event. Each finished entry goes to the sink at once, as one line with its
// line end.
class Recorder {
  public:
    static constexpr double kPauseS = 0.5;
    static constexpr std::size_t kLongestRunBytes = 128;

    using Sink = std::function<void(const std::string& line)>;
    explicit Recorder(Sink sink) : sink_(std::move(sink)) {}

    void sent(double time_s, std::string_view bytes);
    void received(double time_s, std::string_view bytes);
    void event(double time_s, std::string_view text);
    // Lets a run that has paused for longer than kPauseS go out; cheap when none has.
    void tick(double time_s);
    // When tick() will next have a run to let out; nothing while no run is gathering.
    std::optional<double> next_tick_s() const;
    // Writes whatever is still gathering.
    void flush();

  private:
    struct Run {
        Direction direction;
        char last_byte;  // the byte that ends a run of this direction
        std::string bytes;
        double last_s = 0;
    };
    void add(Run& run, double time_s, std::string_view bytes);
    void finish(Run& run);

    Sink sink_;
    Run to_{Direction::to_receiver, '\r', {}, 0};
    Run from_{Direction::from_receiver, '\n', {}, 0};
};

}  // namespace rivo::session
