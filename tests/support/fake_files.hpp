#pragma once

#include <functional>
#include <map>
#include <string>

#include "host/clock.hpp"
#include "host/file_service.hpp"

namespace rivo::testing {

// Files held in memory, read in fake time. A path nothing was put at is "File not found"; a
// path can be made to fail with any message, or to wait for data that never comes (a FIFO
// with no writer), in which case the read sleeps in fake time and ticks every kWaitTick_s.
class FakeFiles : public FileService {
  public:
    explicit FakeFiles(Clock& clock) : clock_(clock) {}

    std::string read_front(const std::string& path, std::size_t limit,
                           const WaitTick& tick) override;

    void put(const std::string& path, std::string bytes);
    void fail_with(const std::string& path, std::string message);
    void never_delivers(const std::string& path);
    // Runs at every fake wait slice of a read that waits, before the read's own tick.
    void set_wait_hook(std::function<void()> hook) { wait_hook_ = std::move(hook); }

    int reads() const { return reads_; }
    int ticks() const { return ticks_; }

  private:
    struct File {
        std::string bytes;
        std::string failure;  // "" for a file that reads
        bool never_delivers = false;
    };

    Clock& clock_;
    std::map<std::string, File> files_;
    std::function<void()> wait_hook_;
    int reads_ = 0;
    int ticks_ = 0;
};

}  // namespace rivo::testing
