#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "base/priority_lines.hpp"

namespace rivo {

// Standard error, written without ever making its caller wait: a line is put in a queue of
// bounded size and a thread of its own writes it when the descriptor takes it, on a
// descriptor that does not block (a pipe, FIFO or terminal is opened anew without blocking; a
// socket, the journal's stream, is sent to without waiting). A line that does not fit is
// dropped and counted, and once there is room again a line says how many were. Under the
// journal every line starts with its syslog priority ("<3>").
class StandardErrorQueue {
  public:
    // Room for a few commands' whole output (64 KB each, and the prefix of each line) besides
    // the monitor's own lines.
    static constexpr std::size_t kLimitBytes = 256 * 1024;

    StandardErrorQueue(int fd, bool journal_priorities, std::size_t limit_bytes = kLimitBytes);
    // finish(0), if not finished yet.
    ~StandardErrorQueue();
    StandardErrorQueue(const StandardErrorQueue&) = delete;
    StandardErrorQueue& operator=(const StandardErrorQueue&) = delete;

    // Queues one line (its end is added). Any thread; never waits, never throws.
    void say(Priority priority, const std::string& line);
    // Gives the writer up to grace_s to write what is queued, then stops it; what is left is
    // dropped. The writer never blocks on the descriptor, so this never takes longer than
    // grace_s and a moment.
    void finish(double grace_s);
    // Lines dropped since start.
    long long dropped() const;

    // Makes this the queue that tell_standard_error writes to (nullptr: none again).
    static void install(StandardErrorQueue* queue);

  private:
    struct Shared;
    std::shared_ptr<Shared> shared_;
};

// A line of the program's own for standard error: through the installed queue, or written
// at once when there is none (before main() made it, or in a test).
void tell_standard_error(Priority priority, const std::string& line);

}  // namespace rivo
