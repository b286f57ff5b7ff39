#include "host/platform/receive_queue.hpp"

#include <gtest/gtest.h>

#include <string>

#include "host/failure.hpp"
#include "host/platform/line_mark_decoder.hpp"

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
        EXPECT_TRUE(queue.push(static_cast<unsigned char>(i), false));
    }
    EXPECT_FALSE(queue.push('x', false));
    EXPECT_EQ(queue.dropped(), 1u);
    EXPECT_EQ(failure_of_take(queue), message::kBufferOverflow);
    EXPECT_EQ(queue.size(), ReceiveQueue::kCapacity);
    EXPECT_EQ(queue.take(), 0);
    EXPECT_EQ(queue.take(), 1);
}

TEST(ReceiveQueue, KeepsALineErrorByteWithItsTopBitAndFailsTheTakeBeforeIt) {
    ReceiveQueue queue;
    queue.push('a', false);
    queue.push('b', true);
    EXPECT_EQ(failure_of_take(queue), message::kDeviceIoError);
    EXPECT_EQ(queue.take(), 'a');
    EXPECT_EQ(queue.take(), 'b' | 0x80);
    EXPECT_EQ(failure_of_take(queue), message::kInputPastEnd);
}

TEST(ReceiveQueue, WrapsAroundTheRingInOrder) {
    ReceiveQueue queue;
    for (int round = 0; round < 3; ++round) {
        for (std::size_t i = 0; i < ReceiveQueue::kCapacity - 1; ++i) {
            queue.push(static_cast<unsigned char>(i * 7 + round), false);
        }
        for (std::size_t i = 0; i < ReceiveQueue::kCapacity - 1; ++i) {
            ASSERT_EQ(queue.take(), static_cast<unsigned char>(i * 7 + round));
        }
    }
    EXPECT_EQ(queue.dropped(), 0u);
}

struct MarkCase {
    std::string raw;
    std::string bytes;        // decoded
    std::string line_errors;  // 'E' under each byte that had one, '.' otherwise
};

TEST(LineMarkDecoder, UndoesTheDriversMarksForErrorsBreaksAndDoubledFF) {
    const std::vector<MarkCase> cases = {
        {"abc", "abc", "..."},
        {std::string("a\xff\xff"
                     "b",
                     4),
         "a\xff"
         "b",
         "..."},
        {std::string("a\xff\x00q", 4), "aq", ".E"},                      // framing error on 'q'
        {std::string("\xff\x00\x00z", 4), std::string("\0z", 2), "E."},  // break
        {std::string("\xff"
                     "b",
                     2),
         "\xff"
         "b",
         ".."},  // not a mark: both kept
    };
    for (const MarkCase& c : cases) {
        LineMarkDecoder decoder;
        std::string bytes;
        std::string errors;
        for (unsigned char raw : c.raw) {
            decoder.feed(raw, [&](unsigned char byte, bool line_error) {
                bytes.push_back(static_cast<char>(byte));
                errors.push_back(line_error ? 'E' : '.');
            });
        }
        EXPECT_EQ(bytes, c.bytes);
        EXPECT_EQ(errors, c.line_errors);
    }
}

}  // namespace
}  // namespace rivo
