#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/session_text.hpp"

namespace rivo::sim {

// The simulator's session record: the exchange seen from the receiver's side, in the same
// text form as rivo-monitor --record, so any simulator run is a session that can be replayed.
// Each finished entry is appended with one write().
class SessionFile {
  public:
    // An empty path records nothing; a file that cannot be opened throws std::runtime_error.
    explicit SessionFile(const std::string& path, double started_utc_s);
    ~SessionFile();
    SessionFile(const SessionFile&) = delete;
    SessionFile& operator=(const SessionFile&) = delete;

    void heard(double time_s, std::string_view bytes) { recorder_.sent(time_s, bytes); }
    void said(double time_s, std::string_view bytes) { recorder_.received(time_s, bytes); }
    void event(double time_s, std::string_view text) { recorder_.event(time_s, text); }
    void tick(double time_s) { recorder_.tick(time_s); }
    // When tick() should run next, so that a prompt with no line end after it is written
    // within a moment rather than at the next command.
    std::optional<double> next_tick_s() const { return recorder_.next_tick_s(); }
    bool active() const { return fd_ >= 0; }

  private:
    void append(const std::string& line);

    int fd_ = -1;
    session::Recorder recorder_;
};

}  // namespace rivo::sim
