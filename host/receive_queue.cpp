#include "host/receive_queue.hpp"

#include "base/failure.hpp"

namespace rivo {

bool ReceiveQueue::push(unsigned char byte, bool line_error, double received_at_s) {
    if (size_ == kCapacity) {
        ++dropped_;
        overflow_pending_ = true;
        return false;
    }
    const std::size_t tail = (head_ + size_) % kCapacity;
    bytes_[tail] = line_error ? static_cast<unsigned char>(byte | 0x80) : byte;
    received_at_s_[tail] = received_at_s;
    ++size_;
    if (line_error) ++line_errors_pending_;
    return true;
}

unsigned char ReceiveQueue::take() {
    if (overflow_pending_) {
        overflow_pending_ = false;
        fail(message::kBufferOverflow);
    }
    if (line_errors_pending_ > 0) {
        --line_errors_pending_;
        fail(message::kDeviceIoError);
    }
    if (size_ == 0) fail(message::kInputPastEnd);
    const unsigned char byte = bytes_[head_];
    taken_received_at_s_ = received_at_s_[head_];
    head_ = (head_ + 1) % kCapacity;
    --size_;
    return byte;
}

void ReceiveQueue::clear() {
    head_ = 0;
    size_ = 0;
    line_errors_pending_ = 0;
    overflow_pending_ = false;
}

}  // namespace rivo
