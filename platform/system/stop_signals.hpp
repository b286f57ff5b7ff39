#pragma once

namespace rivo {

// SIGINT and SIGTERM for the console that owns the program's waits. Each signal sets the stop
// flag, writes to the console's wake-up eventfd so that a wait in progress, or the next one,
// ends at once, and then hands on to the handler that was there before (the window system's
// turns it into its quit event). Without the write, a signal that lands just before the wait
// begins would be seen only when the wait times out, seconds later.
//
// A handler handed on to may put itself back in place of this one (SDL's does): by then the
// stop flag is set, which is all a later signal could add. One at a time; the handlers that
// were there before come back at destruction.
class StopSignals {
  public:
    explicit StopSignals(int wake_fd);
    ~StopSignals();
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    // Whether SIGINT or SIGTERM came since construction.
    static bool requested();
    // Whether one exists now.
    static bool taken();
};

}  // namespace rivo
