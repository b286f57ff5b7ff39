#include "sim/session_replay.hpp"

#include <algorithm>
#include <fstream>
#include <stdexcept>

#include "host/session_text.hpp"

namespace rivo::sim {

namespace {

constexpr std::size_t kLongestCommandShown = 60;

std::string shown(const std::string& command) {
    std::string text = session::escape(command.substr(0, kLongestCommandShown));
    if (command.size() > kLongestCommandShown) text += "...";
    return "\"" + text + "\"";
}

}  // namespace

RecordedSession read_session(std::istream& in, const std::string& name) {
    RecordedSession session;
    std::string typing;    // a command's bytes until its carriage return
    double command_s = 0;  // when the current exchange's command ended
    bool in_exchange = false;
    bool any_entry = false;
    std::string line;
    std::string error;
    for (int number = 1; std::getline(in, line); ++number) {
        // A command cut short by the end of one session does not run into the next one's.
        if (line.rfind(session::kHeaderStart, 0) == 0) typing.clear();
        const auto entry = session::parse_entry(line, error);
        if (!entry) {
            if (error.empty()) continue;
            throw std::runtime_error(name + ":" + std::to_string(number) + ": " + error);
        }
        if (!any_entry) session.first_s = entry->time_s;
        any_entry = true;
        session.last_s = std::max(session.last_s, entry->time_s);
        switch (entry->direction) {
            case session::Direction::event:
                ++session.events;
                break;
            case session::Direction::to_receiver:
                for (const char byte : entry->bytes) {
                    typing.push_back(byte);
                    if (byte != '\r') continue;
                    session.exchanges.push_back({typing, {}, number});
                    typing.clear();
                    command_s = entry->time_s;
                    in_exchange = true;
                }
                break;
            case session::Direction::from_receiver:
                if (in_exchange) {
                    session.exchanges.back().answers.push_back(
                        {entry->time_s - command_s, entry->bytes});
                } else {
                    session.opening.push_back({0, entry->bytes});
                }
                break;
        }
    }
    return session;
}

RecordedSession read_session_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read the session record " + path);
    return read_session(in, path);
}

SessionPlayer::SessionPlayer(RecordedSession session, bool loop)
    : session_(std::move(session)), loop_(loop) {}

void SessionPlayer::serve(const ReplayExchange& exchange, double now_s,
                          std::vector<Reply>& replies) {
    for (const ReplayAnswer& answer : exchange.answers)
        replies.push_back({now_s + std::max(0.0, answer.after_s), answer.bytes});
    ++served_;
}

std::vector<SessionPlayer::Reply> SessionPlayer::on_byte(unsigned char byte, double now_s,
                                                         std::string& complaint) {
    complaint.clear();
    std::vector<Reply> replies;
    if (!opened_) {
        // The receiver's first words go out once the monitor is there to hear them.
        opened_ = true;
        for (const ReplayAnswer& answer : session_.opening)
            replies.push_back({now_s, answer.bytes});
    }
    command_.push_back(static_cast<char>(byte));
    if (byte != '\r') return replies;
    const std::string command = std::move(command_);
    command_.clear();

    auto& exchanges = session_.exchanges;
    if (loop_ && next_ >= exchanges.size()) next_ = 0;
    if (next_ >= exchanges.size()) {
        if (!said_finished_) {
            said_finished_ = true;
            complaint = "the session has been served to its end; silent from here on";
        }
        return replies;
    }
    if (exchanges[next_].command == command) {
        serve(exchanges[next_++], now_s, replies);
        return replies;
    }
    // Not the command the record has next: go on with the next exchange of this kind.
    const auto same = [&](const ReplayExchange& e) { return e.command == command; };
    auto found =
        std::find_if(exchanges.begin() + static_cast<std::ptrdiff_t>(next_), exchanges.end(), same);
    if (found == exchanges.end() && loop_)
        found = std::find_if(exchanges.begin(), exchanges.end(), same);
    const std::string expected = shown(exchanges[next_].command);
    if (found == exchanges.end()) {
        complaint = "the monitor sent " + shown(command) + " where the session has " + expected +
                    " (line " + std::to_string(exchanges[next_].line) +
                    "), and no such command after it: no answer";
        return replies;
    }
    complaint = "the monitor sent " + shown(command) + " where the session has " + expected +
                " (line " + std::to_string(exchanges[next_].line) + "): answering as at line " +
                std::to_string(found->line);
    next_ = static_cast<std::size_t>(found - exchanges.begin()) + 1;
    serve(*found, now_s, replies);
    return replies;
}

}  // namespace rivo::sim
