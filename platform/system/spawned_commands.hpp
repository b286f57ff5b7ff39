#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "host/command_runner.hpp"

namespace rivo {

// The command runner on Linux: a thread takes the queued commands one at a time, starts each
// with posix_spawn in a process group of its own (standard input from /dev/null, standard
// output and error into a pipe), passes on every line it prints, and kills the group after
// kTimeLimit_s. A failing exit status, a signal or the kill is said. The thread waits on the
// child's pidfd and the pipe together, so a child that ends is seen at once.
class SpawnedCommands : public CommandRunner {
  public:
    // say: a line for standard error, with its syslog priority (4 for a failure, 6 for output);
    // called on the runner's thread.
    using Say = std::function<void(int priority, const std::string& line)>;
    explicit SpawnedCommands(Say say, double time_limit_s = kTimeLimit_s,
                             double stop_grace_s = kStopGrace_s);
    // Gives what runs and waits (the stopping event's command) kStopGrace_s to end, then kills
    // what runs and drops what still waits.
    ~SpawnedCommands() override;
    static constexpr double kStopGrace_s = 5;
    SpawnedCommands(const SpawnedCommands&) = delete;
    SpawnedCommands& operator=(const SpawnedCommands&) = delete;

    bool submit(Command command) override;

  private:
    void run();
    void run_one(const Command& command);

    Say say_;
    double time_limit_s_;
    double stop_grace_s_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Command> queue_;
    bool stopping_ = false;
    bool running_ = false;  // a command runs now
    std::condition_variable idle_;
    int stop_fd_ = -1;  // an eventfd: the destructor ends a wait on a child at once
    std::thread thread_;
};

// Whether path names a file this process may execute; why says what is wrong when not.
bool is_executable_file(const std::string& path, std::string& why);

}  // namespace rivo
