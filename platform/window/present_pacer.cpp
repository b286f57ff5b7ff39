/*
 * Compares the screen's address and change count with those presented() last recorded, so a
 * picture shown without that call stays due.
 */
#include "platform/window/present_pacer.hpp"

namespace rivo {

bool PresentPacer::changed(const Screen* screen, std::uint64_t change_count) const {
    return !ever_presented_ || redraw_needed_ || screen != screen_ || change_count != change_count_;
}

bool PresentPacer::due(const Screen* screen, std::uint64_t change_count, double now_s) const {
    // last_s_ holds no real time yet, so the interval cannot be tested.
    if (!ever_presented_) return true;
    return changed(screen, change_count) && now_s - last_s_ >= min_interval_s_;
}

void PresentPacer::presented(const Screen* screen, std::uint64_t change_count, double now_s) {
    screen_ = screen;
    change_count_ = change_count;
    last_s_ = now_s;
    ever_presented_ = true;
    redraw_needed_ = false;
}

}  // namespace rivo
