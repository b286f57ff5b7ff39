/*
 * Writes and reads the lines of a session record and groups serial bytes into such lines.
 * format_entry and parse_entry mirror each other, with escape and unescape doing the same for the
 * bytes. Recorder keeps one gathering run for each direction; sent and received first let paused
 * runs out, then add their bytes, and finish turns a run into a line for the sink. It compares the
 * times it is given and reads no clock, so callers must pass times from one growing scale.
 */
#include "base/session_text.hpp"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "base/text.hpp"
#include "base/utc_time.hpp"

namespace rivo::session {

namespace {

// A century of seconds: far beyond any record, and short enough to print in full.
constexpr long long kLongestRecordS = 100LL * 366 * 86400;

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::string escape(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 4);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        // A space at the end becomes \x20, so that trimming a line cannot lose it: "A B " gives "A
        // B\x20".
        const bool last = i + 1 == bytes.size();
        if (byte == '\\') {
            out += "\\\\";
        } else if (byte == '\r') {
            out += "\\r";
        } else if (byte == '\n') {
            out += "\\n";
        } else if (byte == '\t') {
            out += "\\t";
        } else if ((byte > 32 && byte < 127) || (byte == ' ' && !last)) {
            out.push_back(static_cast<char>(byte));
        } else {
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
            out += escaped;
        }
    }
    return out;
}

std::optional<std::string> unescape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            out.push_back(text[i]);
            continue;
        }
        // A backslash as the last character has nothing to escape, so the whole text is refused.
        if (++i >= text.size()) return std::nullopt;
        switch (text[i]) {
            case '\\':
                out.push_back('\\');
                break;
            case 'r':
                out.push_back('\r');
                break;
            case 'n':
                out.push_back('\n');
                break;
            case 't':
                out.push_back('\t');
                break;
            case 'x': {
                // Both digits must be there: "\x4" at the end is refused, while "\x0d" gives 0 *
                // 16 + 13 = 13.
                if (i + 2 >= text.size()) return std::nullopt;
                const int high = hex_digit(text[i + 1]);
                const int low = hex_digit(text[i + 2]);
                if (high < 0 || low < 0) return std::nullopt;
                out.push_back(static_cast<char>(high * 16 + low));
                i += 2;
                break;
            }
            default:
                return std::nullopt;
        }
    }
    return out;
}

std::string format_entry(const Entry& entry) {
    char time[64];  // room for every time a record can hold (and for any double's %.6f cut)
    std::snprintf(time, sizeof time, "%.6f", entry.time_s);
    std::string line = time;
    line.push_back(' ');
    line.push_back(static_cast<char>(entry.direction));
    line.push_back(' ');
    line += escape(entry.bytes);
    return line;
}

std::optional<Entry> parse_entry(std::string_view line, std::string& error) {
    error.clear();
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);  // a copy with CR LF ends
    if (line.empty() || line.front() == '#') return std::nullopt;
    Entry entry;
    const auto [end, ec] = std::from_chars(line.data(), line.data() + line.size(), entry.time_s);
    // The other fields are found from time_end: in "0.5 > AB" it is 3, the direction stands at 4
    // and the bytes start at 6.
    const std::size_t time_end = static_cast<std::size_t>(end - line.data());
    // from_chars also reads "nan" and "inf"; the test is negated so that NaN, which fails every
    // comparison, is refused too.
    if (ec == std::errc() && !(entry.time_s >= 0 && entry.time_s <= kLongestRecordS)) {
        error = "the seconds lie outside 0 to " + std::to_string(kLongestRecordS);
        return std::nullopt;
    }
    // The bytes and the space before them may be absent: "0.5 =" is an entry with empty bytes.
    if (ec != std::errc() || line.size() < time_end + 2 || line[time_end] != ' ' ||
        (line.size() > time_end + 2 && line[time_end + 2] != ' ')) {
        error = "not a record entry (seconds, a space, one of > < =, a space, the bytes)";
        return std::nullopt;
    }
    const char direction = line[time_end + 1];
    if (direction != '>' && direction != '<' && direction != '=') {
        error = std::string("unknown direction '") + direction + "' (one of > < =)";
        return std::nullopt;
    }
    entry.direction = static_cast<Direction>(direction);
    auto bytes = unescape(line.size() > time_end + 3 ? line.substr(time_end + 3) : "");
    if (!bytes) {
        error = "a malformed escape (\\\\ \\r \\n \\t or \\xHH)";
        return std::nullopt;
    }
    entry.bytes = std::move(*bytes);
    return entry;
}

std::string utc_iso8601(double utc_s) {
    // A host clock set before 1970 has no place in a record's times: it is shown as the epoch.
    return rivo::utc_iso8601(utc_s >= 0 ? utc_s : 0);
}

// The leading # makes parse_entry skip this line. recorded_by goes in unescaped, so it must hold
// no line feed, and the caller adds the line end.
std::string header_line(std::string_view recorded_by, double started_utc_s) {
    return std::string(kHeaderStart) + " 1, by " + std::string(recorded_by) + ", started " +
           utc_iso8601(started_utc_s) +
           "; seconds since then, > to the receiver, < from it, = line event";
}

// An empty run is left alone, so callers need not test first. The run is cleared explicitly
// because a moved-from string has no specified content.
void Recorder::finish(Run& run) {
    if (run.bytes.empty()) return;
    Entry entry{run.last_s, run.direction, std::move(run.bytes)};
    run.bytes.clear();
    sink_(format_entry(entry) + "\n");
}

// Runs can end inside one call: "OK\r\nAB" received at once hands on "OK\r\n" and keeps "AB"; 300
// bytes without an end byte go out as 128 and 128, with 44 left gathering.
void Recorder::add(Run& run, double time_s, std::string_view bytes) {
    for (const char byte : bytes) {
        if (!run.bytes.empty() && time_s - run.last_s > kPauseS) finish(run);
        run.bytes.push_back(byte);
        run.last_s = time_s;
        if (byte == run.last_byte || run.bytes.size() >= kLongestRunBytes) finish(run);
    }
}

void Recorder::tick(double time_s) {
    // The older run first, so that the record's times only grow.
    Run* older = from_.last_s < to_.last_s ? &from_ : &to_;
    Run* newer = older == &from_ ? &to_ : &from_;
    for (Run* run : {older, newer}) {
        if (!run->bytes.empty() && time_s - run->last_s > kPauseS) finish(*run);
    }
}

// The earlier run decides: with last bytes at 1.0 and 1.2 seconds the result is 1.5.
std::optional<double> Recorder::next_tick_s() const {
    std::optional<double> due;
    for (const Run* run : {&to_, &from_}) {
        if (run->bytes.empty()) continue;
        const double at_s = run->last_s + kPauseS;
        if (!due || at_s < *due) due = at_s;
    }
    return due;
}

void Recorder::sent(double time_s, std::string_view bytes) {
    tick(time_s);
    // What was received before a command starts belongs to the exchange before it.
    if (to_.bytes.empty() && !bytes.empty()) finish(from_);
    add(to_, time_s, bytes);
}

// The sent run is not cut here, so an echo gathers beside a command that is still being sent.
void Recorder::received(double time_s, std::string_view bytes) {
    tick(time_s);
    add(from_, time_s, bytes);
}

// Flushing first puts the bytes that came before the event ahead of it. The text is escaped like
// bytes, so a line feed in it cannot split the entry.
void Recorder::event(double time_s, std::string_view text) {
    flush();
    sink_(format_entry({time_s, Direction::event, std::string(text)}) + "\n");
}

// When the received run is older it goes first, and the last finish then finds it empty. The class
// has no destructor that does this, so the owner must call it or the last bytes never reach the
// sink.
void Recorder::flush() {
    // The older run first, so that the record's times only grow.
    if (!to_.bytes.empty() && !from_.bytes.empty() && from_.last_s < to_.last_s) finish(from_);
    finish(to_);
    finish(from_);
}

}  // namespace rivo::session
