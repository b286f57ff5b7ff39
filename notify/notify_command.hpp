#pragma once

#include <string>
#include <vector>

#include "analysis/event.hpp"
#include "host/command_runner.hpp"
#include "notify/journal_lines.hpp"

namespace rivo::notify {

// What the notify command is told: the receiver's name and port, set in every command's
// environment beside the event's own. An event that names its receiver (a fleet's) is told
// with that name.
struct CommandContext {
    std::string path;  // the command, executed directly
    std::string receiver;
    std::string port;
    std::string program = "rivo-monitor";  // what its notes and the command's label start with
};

// The environment of the command for one event: RIVO_EVENT, RIVO_TIME (ISO 8601 UTC),
// RIVO_MESSAGE, RIVO_NAME, RIVO_PORT, RIVO_REPORT, RIVO_PRIORITY, RIVO_LOCK_STATE,
// RIVO_HOLDOVER_SECONDS, RIVO_PPS_OFFSET_NS, RIVO_EFC (empty when not known), then every other
// figure of the event as RIVO_ and its name in capitals, a trailing "_s" written "_SECONDS".
std::vector<std::string> command_environment(const analysis::Event& event,
                                             const CommandContext& context);

// Runs the --on-event command for each event it is given (the router gives it the held-back
// ones), with the message as its one argument. A full queue drops the event: said on the
// first drop, counted, and the count said when the queue takes one again.
class NotifyCommand : public analysis::EventListener {
  public:
    NotifyCommand(CommandRunner& runner, CommandContext context, LineSink say);
    void on_event(const analysis::Event& event) override;
    void name_receiver(std::string receiver, std::string port) {
        context_.receiver = std::move(receiver);
        context_.port = std::move(port);
    }
    long long dropped() const { return dropped_; }

  private:
    CommandRunner& runner_;
    CommandContext context_;
    LineSink say_;
    long long dropped_ = 0;
    long long dropped_unsaid_ = 0;  // since the queue last took one
};

}  // namespace rivo::notify
