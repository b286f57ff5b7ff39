/*
 * Turns each event into one command for the runner's queue, with the event's message as argument
 * and its details as environment variables. The environment is built from fixed entries, then the
 * event's figures, then empty entries for the expected figures it lacks. Submitting either
 * succeeds or drops the event, and two counters follow the drops: one for the total, one for those
 * not yet summed up in a note.
 */
#include "notify/notify_command.hpp"

#include <algorithm>
#include <cctype>

#include "base/utc_time.hpp"

namespace rivo::notify {

namespace {

// "holdover_s" becomes "holdover_seconds" and then RIVO_HOLDOVER_SECONDS. Any character other than
// a letter or digit turns into an underscore.
std::string variable_name(std::string figure) {
    if (figure.size() > 2 && figure.ends_with("_s"))
        figure.replace(figure.size() - 2, 2, "_seconds");
    std::string name = "RIVO_";
    for (const char c : figure)
        name += std::isalnum(static_cast<unsigned char>(c))
                    ? static_cast<char>(std::toupper(static_cast<unsigned char>(c)))
                    : '_';
    return name;
}

// A value in one environment entry: no line ends or NUL, which would cut it.
std::string one_line(std::string text) {
    // Each such character becomes one space, so "a\r\nb" keeps its length and gets two.
    std::replace_if(
        text.begin(), text.end(), [](char c) { return c == '\n' || c == '\r' || c == '\0'; }, ' ');
    return text;
}

}  // namespace

std::vector<std::string> command_environment(const analysis::Event& event,
                                             const CommandContext& context) {
    std::vector<std::string> env = {
        "RIVO_EVENT=" + event.name,
        "RIVO_TIME=" + utc_iso8601(event.host_utc_s),
        "RIVO_MESSAGE=" + one_line(event.message),
        "RIVO_NAME=" + (event.receiver.empty() ? context.receiver : event.receiver),
        "RIVO_PORT=" + context.port,
        "RIVO_REPORT=" + std::to_string(event.report),
        "RIVO_PRIORITY=" + std::to_string(event.priority),
    };
    // Present in every environment, so that a command can read them without testing whether they
    // are set.
    const char* always[] = {"RIVO_LOCK_STATE", "RIVO_HOLDOVER_SECONDS", "RIVO_PPS_OFFSET_NS",
                            "RIVO_EFC"};
    std::vector<std::string> set;
    for (const auto& figure : event.figures) {
        const std::string name = variable_name(figure.name);
        // Different figure names can give the same variable, as "a-b" and "a_b" do; the first one
        // wins and the later is left out.
        if (std::find(set.begin(), set.end(), name) != set.end()) continue;
        set.push_back(name);
        env.push_back(name + "=" + one_line(figure.text));
    }
    for (const char* name : always)
        if (std::find(set.begin(), set.end(), name) == set.end())
            env.push_back(std::string(name) + "=");
    return env;
}

NotifyCommand::NotifyCommand(CommandRunner& runner, CommandContext context, LineSink say)
    : runner_(runner), context_(std::move(context)), say_(std::move(say)) {}

void NotifyCommand::on_event(const analysis::Event& event) {
    CommandRunner::Command command{context_.path,
                                   {one_line(event.message)},
                                   command_environment(event, context_),
                                   context_.program + ": on-event " + event.name};
    if (!runner_.submit(std::move(command))) {
        ++dropped_;
        // Compares the count before this drop, so only the first of a run is told at once.
        if (dropped_unsaid_++ == 0) {
            say_(4, context_.program + ": on-event: " + std::to_string(CommandRunner::kQueueLimit) +
                        " commands wait already; " + event.name + " and any more are dropped");
        }
        return;
    }
    // Reached only when the queue has taken a command. After three drops in a row this says 3, and
    // the reset lets the next run announce itself again, while the total goes on.
    if (dropped_unsaid_ > 0) {
        say_(4, context_.program + ": on-event: " + std::to_string(dropped_unsaid_) +
                    " events were dropped at a full queue (" + std::to_string(dropped_) +
                    " since start)");
        dropped_unsaid_ = 0;
    }
}

}  // namespace rivo::notify
