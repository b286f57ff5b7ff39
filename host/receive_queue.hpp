#pragma once

#include <array>
#include <cstddef>

#include "host/serial_line.hpp"

namespace rivo {

// The serial line's receive queue: a fixed ring of 4096 bytes. A byte that finds it full is
// dropped and the next take fails with "Communication-buffer overflow"; a byte received with a
// line error is kept with its top bit set and makes one take fail with "Device I/O error".
// A failed take takes no byte. Not synchronised: the owner guards it.
class ReceiveQueue {
  public:
    static constexpr std::size_t kCapacity = SerialLine::kReceiveQueueBytes;
    // A waiting main loop is woken by the line end after a prompt (see LineEndWake), or early
    // when this many bytes are queued, so that a long run of bytes without one cannot fill the
    // queue behind its back.
    static constexpr std::size_t kWakeBytes = kCapacity / 2;

    // False when the byte was dropped at a full queue.
    bool push(unsigned char byte, bool line_error);

    std::size_t size() const { return size_; }
    std::size_t dropped() const { return dropped_; }  // bytes dropped since the start

    // The oldest byte, or one of the failures above. Fails with "Input past end of file" when
    // the queue is empty: there is no byte to give, and a made-up one would pass for data.
    unsigned char take();

    void clear();

  private:
    std::array<unsigned char, kCapacity> bytes_{};
    std::size_t head_ = 0;  // index of the oldest byte
    std::size_t size_ = 0;
    std::size_t dropped_ = 0;
    std::size_t line_errors_pending_ = 0;
    bool overflow_pending_ = false;
};

}  // namespace rivo
