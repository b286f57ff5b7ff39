#include "sim/session_reader.hpp"

#include <algorithm>
#include <ios>
#include <stdexcept>

#include "base/session_text.hpp"

namespace rivo::sim {

namespace {
bool is_header(const std::string& line) {
    return line.rfind(session::kHeaderStart, 0) == 0;
}
}  // namespace

SessionReader::SessionReader(std::istream& in, std::string name)
    : in_(in), name_(std::move(name)) {}

void SessionReader::go_to(const Place& place) {
    place_ = place;
    in_.clear();
    in_.seekg(place_.offset);
    if (!in_) throw std::runtime_error("cannot go back in the session record " + name_);
}

void SessionReader::warn(const std::string& text) {
    // Each piece of damage is said once, on the first pass over it.
    if (place_.line > furthest_line_) warnings_.push_back(text);
}

// Reads up to the next line feed, counting the bytes taken. A read that fails (an I/O error)
// is refused, never taken for the end of the record.
SessionReader::LineEnd SessionReader::read_line(std::string& line) {
    line.clear();
    if (end_ >= 0 && place_.offset >= end_) return LineEnd::none;
    std::streambuf* const buffer = in_.rdbuf();
    try {
        for (;;) {
            const auto c = buffer->sbumpc();
            if (c == std::char_traits<char>::eof()) {
                place_.offset += static_cast<std::streamoff>(line.size());
                if (line.empty()) return LineEnd::none;
                ++place_.line;
                return LineEnd::cut;
            }
            if (c == '\n') {
                place_.offset += static_cast<std::streamoff>(line.size()) + 1;
                ++place_.line;
                return LineEnd::whole;
            }
            if (line.size() >= kLongestLine) {
                throw std::runtime_error(name_ + ":" + std::to_string(place_.line + 1) +
                                         ": a line longer than " + std::to_string(kLongestLine) +
                                         " bytes: not a record entry");
            }
            line.push_back(static_cast<char>(c));
        }
    } catch (const std::ios_base::failure& failure) {
        throw std::runtime_error("cannot read the session record " + name_ + ": " +
                                 failure.code().message());
    }
}

void SessionReader::finish() {
    // What comes after the end of the first pass (a record still being written) is left out
    // of the passes after it too, which replay what the first one found.
    if (end_ < 0) end_ = place_.offset;
    place_.at_end = true;
    opening_done_ = true;
    if (place_.building) place_.ready.push_back(std::move(*place_.building));
    place_.building.reset();
}

void SessionReader::read_entry_line() {
    std::string line;
    const std::streamoff line_start = place_.offset;
    switch (read_line(line)) {
        case LineEnd::none:
            finish();
            return;
        case LineEnd::cut:
            warn(name_ + ":" + std::to_string(place_.line) +
                 ": the last line has no line end (its writing was cut short): replaying up to "
                 "it");
            furthest_line_ = std::max(furthest_line_, place_.line);
            end_ = line_start;
            finish();
            return;
        case LineEnd::whole:
            break;
    }
    take(line);
    furthest_line_ = std::max(furthest_line_, place_.line);
}

void SessionReader::take(const std::string& line) {
    // A command cut short by the end of one session does not run into the next one's.
    if (is_header(line)) place_.typing.clear();
    std::string error;
    const auto entry = session::parse_entry(line, error);
    if (!entry) {
        if (error.empty()) return;
        const int bad_line = place_.line;
        if (line.find(session::kHeaderStart) != std::string::npos) {
            // The next session's header written straight after the cut line, on the same one.
            warn(name_ + ":" + std::to_string(bad_line) +
                 ": not a whole entry, cut short where the next session began: passed over");
            place_.typing.clear();
            return;
        }
        std::string after;
        if (read_line(after) == LineEnd::whole && is_header(after)) {
            warn(name_ + ":" + std::to_string(bad_line) +
                 ": not a whole entry, cut short before the next session began: passed over");
            place_.typing.clear();
            return;
        }
        throw std::runtime_error(name_ + ":" + std::to_string(bad_line) + ": " + error);
    }
    if (place_.line > furthest_line_) {
        if (!any_entry_) first_s_ = entry->time_s;
        any_entry_ = true;
        last_s_ = std::max(last_s_, entry->time_s);
        if (entry->direction == session::Direction::event) ++events_;
    }
    switch (entry->direction) {
        case session::Direction::event:
            break;
        case session::Direction::to_receiver:
            for (const char byte : entry->bytes) {
                place_.typing.push_back(byte);
                if (byte != '\r') continue;
                if (place_.building) place_.ready.push_back(std::move(*place_.building));
                place_.building = ReplayExchange{std::move(place_.typing), {}, place_.line};
                place_.typing.clear();
                place_.command_s = entry->time_s;
                opening_done_ = true;
            }
            break;
        case session::Direction::from_receiver:
            if (place_.building) {
                place_.building->answers.push_back(
                    {entry->time_s - place_.command_s, entry->bytes});
            } else if (!opening_done_) {
                opening_.push_back({0, entry->bytes});
            }
            break;
    }
}

std::optional<ReplayExchange> SessionReader::next() {
    while (place_.ready.empty() && !place_.at_end) read_entry_line();
    if (place_.ready.empty()) return std::nullopt;
    ReplayExchange exchange = std::move(place_.ready.front());
    place_.ready.pop_front();
    return exchange;
}

}  // namespace rivo::sim
