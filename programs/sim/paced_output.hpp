#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace rivo::sim {

// Bytes waiting to go to the terminal, let out at the line's byte rate (a burst all at once).
// Bytes are written in small batches a few milliseconds apart rather than one wake-up per
// byte, which keeps the simulator's processor use low at any speed.
class PacedOutput {
  public:
    explicit PacedOutput(double byte_time_s) : byte_time_s_(byte_time_s) {}

    void push(std::string bytes, bool paced);
    void clear();
    bool empty() const { return chunks_.empty(); }

    // Writes what is due by now_s to fd (non-blocking). Returns false on a write error other
    // than a full terminal, after dropping what was waiting.
    bool write_due(int fd, double now_s);
    // When write_due has something to do next; nothing when idle or waiting for room.
    std::optional<double> next_wake_s() const;
    // The terminal was full at the last write: wait until it can take more.
    bool waiting_for_room() const { return waiting_for_room_; }
    // Told of the bytes of every successful write and of the now_s of the write_due call that
    // wrote them: a time taken before the write, as the far end may read them at once.
    void set_on_written(std::function<void(std::string_view, double)> on_written) {
        on_written_ = std::move(on_written);
    }

  private:
    struct Chunk {
        std::string bytes;
        std::size_t sent = 0;
        bool paced = true;
    };

    double byte_time_s_;
    std::deque<Chunk> chunks_;
    double next_byte_s_ = 0;  // when the next paced byte may go
    bool waiting_for_room_ = false;
    std::function<void(std::string_view, double)> on_written_;
};

}  // namespace rivo::sim
