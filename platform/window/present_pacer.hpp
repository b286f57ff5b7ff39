#pragma once

#include <cstdint>

namespace rivo {

class Screen;

// Decides when the window shows the screen again: only when the screen changed (or the window
// needs redrawing) and no sooner than min_interval_s after the last time. A change that comes
// too soon stays due and is shown at the first call after the interval; due_at_s says when
// that is, so that a wait can end then.
class PresentPacer {
  public:
    explicit PresentPacer(double min_interval_s = 1.0 / 60) : min_interval_s_(min_interval_s) {}

    // Whether there is anything to show: needs no clock, so it is asked first.
    bool changed(const Screen* screen, std::uint64_t change_count) const;
    bool due(const Screen* screen, std::uint64_t change_count, double now_s) const;
    // When a change (if there is one) may be shown.
    double due_at_s() const { return ever_presented_ ? last_s_ + min_interval_s_ : 0; }
    void presented(const Screen* screen, std::uint64_t change_count, double now_s);
    // The window lost its picture (exposed, resized): show it again even without a change.
    void redraw_needed() { redraw_needed_ = true; }

  private:
    double min_interval_s_;
    const Screen* screen_ = nullptr;
    std::uint64_t change_count_ = 0;
    double last_s_ = 0;
    bool ever_presented_ = false;
    bool redraw_needed_ = false;
};

}  // namespace rivo
