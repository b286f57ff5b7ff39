#pragma once

#include <string>

namespace rivo {

// A pseudo-terminal whose far side a monitor opens as its serial port. The simulator keeps a
// descriptor of that side open itself, so that a monitor closing and reopening the port never
// leaves the near side without a partner (which would make it report hang-ups without end).
class PseudoTerminal {
  public:
    // Opens a new one in raw mode, so that no byte is translated on its way; throws
    // std::runtime_error with the reason when the system refuses.
    PseudoTerminal();
    ~PseudoTerminal();
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    int near_fd() const { return near_fd_; }  // non-blocking, for the simulator's reads and writes
    const std::string& far_path() const { return far_path_; }  // e.g. /dev/pts/7

  private:
    int near_fd_ = -1;
    int far_fd_ = -1;
    std::string far_path_;
};

}  // namespace rivo
