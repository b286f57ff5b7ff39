#include "tests/support/session_link.hpp"

#include <algorithm>

namespace rivo::testing {

SessionLink::SessionLink(FakeSerialLine& line, FakeClock& clock, sim::RecordedSession session,
                         long long speed_bps)
    : line_(line),
      clock_(clock),
      player_(std::move(session), false),
      byte_time_s_(10.0 / static_cast<double>(std::max(1LL, speed_bps))) {
    line_.set_peer([this](unsigned char byte) { on_written(byte); });
}

SessionLink::~SessionLink() {
    line_.set_peer(nullptr);
}

void SessionLink::on_written(unsigned char byte) {
    std::string complaint;
    for (const sim::SessionPlayer::Reply& reply : player_.on_byte(byte, clock_.now(), complaint)) {
        const double start_s = std::max(reply.at_s, line_free_at_s_);
        line_.arrive_paced(reply.bytes, byte_time_s_, start_s);
        line_free_at_s_ = start_s + byte_time_s_ * static_cast<double>(reply.bytes.size());
    }
    if (!complaint.empty()) complaints_.push_back(complaint);
}

}  // namespace rivo::testing
