#include "sim/session_replay.hpp"

#include <algorithm>
#include <stdexcept>

#include "base/session_text.hpp"
#include "sim/streamed_session.hpp"

namespace rivo::sim {

namespace {

constexpr std::size_t kLongestCommandShown = 60;
// How many absent commands the player remembers; beyond that it looks again.
constexpr std::size_t kAbsentCommandsKept = 64;

std::string shown(const std::string& command) {
    std::string text = session::escape(command.substr(0, kLongestCommandShown));
    if (command.size() > kLongestCommandShown) text += "...";
    return "\"" + text + "\"";
}

// A record in memory.
class HeldSession : public ExchangeSource {
  public:
    explicit HeldSession(RecordedSession session) : session_(std::move(session)) {}
    const std::vector<ReplayAnswer>& opening() const override { return session_.opening; }
    const ReplayExchange* current() const override {
        return next_ < session_.exchanges.size() ? &session_.exchanges[next_] : nullptr;
    }
    void advance() override { ++next_; }
    void rewind() override { next_ = 0; }
    bool find(const std::string& command, bool wrap) override {
        const auto& exchanges = session_.exchanges;
        const auto same = [&](const ReplayExchange& e) { return e.command == command; };
        auto found = std::find_if(exchanges.begin() + static_cast<std::ptrdiff_t>(next_),
                                  exchanges.end(), same);
        if (found == exchanges.end() && wrap)
            found = std::find_if(exchanges.begin(), exchanges.end(), same);
        if (found == exchanges.end()) return false;
        next_ = static_cast<std::size_t>(found - exchanges.begin());
        return true;
    }

  private:
    RecordedSession session_;
    std::size_t next_ = 0;
};

}  // namespace

RecordedSession read_session(std::istream& in, const std::string& name) {
    SessionReader reader(in, name);
    RecordedSession session;
    while (auto exchange = reader.next()) session.exchanges.push_back(std::move(*exchange));
    session.opening = reader.opening();
    session.events = reader.events();
    session.first_s = reader.first_s();
    session.last_s = reader.last_s();
    session.warnings = reader.warnings();
    return session;
}

RecordedSession read_session_file(const std::string& path) {
    std::ifstream in = open_session_file(path);
    return read_session(in, path);
}

SessionPlayer::SessionPlayer(RecordedSession session, bool loop)
    : SessionPlayer(std::make_unique<HeldSession>(std::move(session)), loop) {}

SessionPlayer::SessionPlayer(std::unique_ptr<ExchangeSource> source, bool loop)
    : source_(std::move(source)), loop_(loop) {}

void SessionPlayer::serve(const ReplayExchange& exchange, double now_s,
                          std::vector<Reply>& replies) {
    for (const ReplayAnswer& answer : exchange.answers)
        replies.push_back({now_s + std::max(0.0, answer.after_s), answer.bytes});
    ++served_;
}

bool SessionPlayer::find(const std::string& command) {
    if (absent_.count(command) != 0) return false;
    if (source_->find(command, loop_)) return true;
    if (absent_.size() < kAbsentCommandsKept) absent_.insert(command);
    return false;
}

std::vector<SessionPlayer::Reply> SessionPlayer::on_byte(unsigned char byte, double now_s,
                                                         std::string& complaint) {
    complaint.clear();
    std::vector<Reply> replies;
    if (!opened_) {
        // The receiver's first words go out once the monitor is there to hear them.
        opened_ = true;
        for (const ReplayAnswer& answer : source_->opening())
            replies.push_back({now_s, answer.bytes});
    }
    command_.push_back(static_cast<char>(byte));
    if (byte != '\r') return replies;
    const std::string command = std::move(command_);
    command_.clear();

    if (loop_ && source_->current() == nullptr) source_->rewind();
    const ReplayExchange* next = source_->current();
    if (next == nullptr) {
        if (!said_finished_) {
            said_finished_ = true;
            complaint = "the session has been served to its end; silent from here on";
        }
        return replies;
    }
    if (next->command == command) {
        serve(*next, now_s, replies);
        source_->advance();
        return replies;
    }
    // Not the command the record has next: go on with the next exchange of this kind.
    const std::string expected =
        shown(next->command) + " (line " + std::to_string(next->line) + ")";
    if (!find(command)) {
        complaint = "the monitor sent " + shown(command) + " where the session has " + expected +
                    ", and no such command after it: no answer";
        return replies;
    }
    const ReplayExchange& found = *source_->current();
    complaint = "the monitor sent " + shown(command) + " where the session has " + expected +
                ": answering as at line " + std::to_string(found.line);
    serve(found, now_s, replies);
    source_->advance();
    return replies;
}

}  // namespace rivo::sim
