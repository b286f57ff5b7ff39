/*
 * Queues chunks of bytes and writes them to a descriptor at the line's speed, or at once for
 * unpaced chunks. push only queues; the caller sleeps until next_wake_s and then calls write_due.
 * When the terminal is full, next_wake_s gives nothing and the caller has to poll for room
 * instead.
 */
#include "programs/sim/paced_output.hpp"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>

namespace rivo::sim {

namespace {
constexpr double kBatch_s = 0.005;  // gather this much of the line's time into one write
}  // namespace

void PacedOutput::push(std::string bytes, bool paced) {
    if (bytes.empty()) return;
    chunks_.push_back({std::move(bytes), 0, paced});
}

void PacedOutput::clear() {
    chunks_.clear();
    waiting_for_room_ = false;
}

std::optional<double> PacedOutput::next_wake_s() const {
    if (chunks_.empty() || waiting_for_room_) return std::nullopt;
    if (!chunks_.front().paced) return 0;
    // With a byte time of 1.04 ms the wake comes 3.96 ms after the next byte falls due, and
    // write_due then allows floor(3.8) + 1 = 4 bytes.
    return next_byte_s_ + std::max(0.0, kBatch_s - byte_time_s_);
}

bool PacedOutput::write_due(int fd, double now_s) {
    waiting_for_room_ = false;
    // Time spent idle or blocked earns no credit: the line never runs faster than its speed.
    next_byte_s_ = std::max(next_byte_s_, now_s - kBatch_s);
    while (!chunks_.empty()) {
        Chunk& chunk = chunks_.front();
        std::size_t allowed = chunk.bytes.size() - chunk.sent;
        if (chunk.paced) {
            if (now_s < next_byte_s_) return true;
            // The 1 counts the byte due at next_byte_s_ itself.
            const double due = std::floor((now_s - next_byte_s_) / byte_time_s_) + 1;
            if (due < static_cast<double>(allowed)) allowed = static_cast<std::size_t>(due);
        }
        const ssize_t written = ::write(fd, chunk.bytes.data() + chunk.sent, allowed);
        if (written < 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                waiting_for_room_ = true;
                return true;
            }
            if (errno == EINTR) continue;
            clear();
            return false;
        }
        const auto count = static_cast<std::size_t>(written);
        if (on_written_)
            on_written_(std::string_view(chunk.bytes).substr(chunk.sent, count), now_s);
        chunk.sent += count;
        // Advances by the bytes really written, so a partial write does not use up time for the
        // rest.
        if (chunk.paced) next_byte_s_ += static_cast<double>(count) * byte_time_s_;
        if (chunk.sent == chunk.bytes.size()) {
            chunks_.pop_front();
        } else if (count < allowed) {
            waiting_for_room_ = true;  // the terminal took only part of it
            return true;
        }
    }
    return true;
}

}  // namespace rivo::sim
