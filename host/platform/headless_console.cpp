#include "host/platform/headless_console.hpp"

#include <signal.h>

#include <atomic>
#include <stdexcept>

namespace rivo {

namespace {

// Set by the handler, read by the main loop; a lock-free atomic is safe to store to from a
// signal handler.
std::atomic<bool> stop_signalled{false};
static_assert(std::atomic<bool>::is_always_lock_free);

struct sigaction previous_int, previous_term;
bool installed = false;

extern "C" void note_stop_signal(int) {
    stop_signalled.store(true);
}

}  // namespace

HeadlessConsole::HeadlessConsole() {
    if (installed) throw std::logic_error("only one headless console at a time");
    stop_signalled.store(false);
    struct sigaction action {};
    action.sa_handler = note_stop_signal;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART: a blocking call the main thread is in returns early, so nothing it waits
    // on keeps it from seeing the flag.
    action.sa_flags = 0;
    sigaction(SIGINT, &action, &previous_int);
    sigaction(SIGTERM, &action, &previous_term);
    installed = true;
}

HeadlessConsole::~HeadlessConsole() {
    sigaction(SIGINT, &previous_int, nullptr);
    sigaction(SIGTERM, &previous_term, nullptr);
    installed = false;
}

bool HeadlessConsole::close_requested() {
    return stop_signalled.load();
}

}  // namespace rivo
