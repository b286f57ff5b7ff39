#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace rivo {

// Runs programs beside the monitor, one at a time, in the order given: the real one on a
// thread of its own with posix_spawn (platform/system/spawned_commands.hpp), a fake in tests.
// Nothing the programs do (hang, fail, print) can make the monitor wait.
class CommandRunner {
  public:
    struct Command {
        std::string path;               // executed directly, no shell
        std::vector<std::string> args;  // after the program's name
        // NAME=VALUE entries set on top of the monitor's own environment, less the monitor's
        // own settings (RIVO_OPTIONS, RIVO_HTTP, RIVO_MQTT_PASSWORD) and the service
        // manager's socket.
        std::vector<std::string> environment;
        std::string label;  // what the program's output lines and its failure are said with
    };
    static constexpr std::size_t kQueueLimit = 100;  // waiting, besides the one running
    static constexpr double kTimeLimit_s = 60;       // then the program is killed
    // What a program prints is passed on up to this many bytes; the rest is counted and said
    // in one line once it ends.
    static constexpr std::size_t kOutputLimit = 64 * 1024;

    virtual ~CommandRunner() = default;
    // Queues the command; false (and nothing queued) when kQueueLimit wait already. Never
    // waits, never throws.
    virtual bool submit(Command command) = 0;
};

}  // namespace rivo
