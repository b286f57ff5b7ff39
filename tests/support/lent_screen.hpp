#pragma once

#include <memory>

#include "screen/screen.hpp"

namespace rivo::testing {

// A screen as it is when made, lent from a process-wide pool of the ones earlier borrowers gave
// back: a screen is 300 kilobytes, and making one anew for every short run (a fuzzer's input)
// was a sixth of what such a run cost. Borrowers may live at once, in more than one thread.
class LentScreen {
  public:
    LentScreen();
    ~LentScreen();
    LentScreen(const LentScreen&) = delete;
    LentScreen& operator=(const LentScreen&) = delete;

    Screen& screen() { return *screen_; }

  private:
    std::unique_ptr<Screen> screen_;
};

}  // namespace rivo::testing
