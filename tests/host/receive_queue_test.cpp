#include "host/receive_queue.hpp"

#include <gtest/gtest.h>

#include <string>

#include "base/failure.hpp"

namespace rivo {
namespace {

std::string failure_of_take(ReceiveQueue& queue) {
    try {
        queue.take();
    } catch (const Failure& failure) {
        return failure.what();
    }
    return "(no failure)";
}

TEST(ReceiveQueue, DropsBytesAtAFullQueueAndFailsOneTakeWithoutTakingAByte) {
    ReceiveQueue queue;
    for (std::size_t i = 0; i < ReceiveQueue::kCapacity; ++i) {
        EXPECT_TRUE(queue.push(static_cast<unsigned char>(i), false, 0));
    }
    EXPECT_FALSE(queue.push('x', false, 0));
    EXPECT_EQ(queue.dropped(), 1u);
    EXPECT_EQ(failure_of_take(queue), message::kBufferOverflow);
    EXPECT_EQ(queue.size(), ReceiveQueue::kCapacity);
    EXPECT_EQ(queue.take(), 0);
    EXPECT_EQ(queue.take(), 1);
}

TEST(ReceiveQueue, KeepsALineErrorByteWithItsTopBitAndFailsTheTakeBeforeIt) {
    ReceiveQueue queue;
    queue.push('a', false, 0);
    queue.push('b', true, 0);
    EXPECT_EQ(failure_of_take(queue), message::kDeviceIoError);
    EXPECT_EQ(queue.take(), 'a');
    EXPECT_EQ(queue.take(), 'b' | 0x80);
    EXPECT_EQ(failure_of_take(queue), message::kInputPastEnd);
}

TEST(ReceiveQueue, WrapsAroundTheRingInOrderEachByteWithItsArrivalTime) {
    ReceiveQueue queue;
    const auto arrival_s = [](int round, std::size_t i) {
        return round * 100.0 + static_cast<double>(i) * 0.001;
    };
    for (int round = 0; round < 3; ++round) {
        for (std::size_t i = 0; i < ReceiveQueue::kCapacity - 1; ++i) {
            queue.push(static_cast<unsigned char>(i * 7 + round), false, arrival_s(round, i));
        }
        for (std::size_t i = 0; i < ReceiveQueue::kCapacity - 1; ++i) {
            ASSERT_EQ(queue.take(), static_cast<unsigned char>(i * 7 + round));
            ASSERT_EQ(queue.taken_received_at_s(), arrival_s(round, i));
        }
    }
    EXPECT_EQ(queue.dropped(), 0u);
}

}  // namespace
}  // namespace rivo
