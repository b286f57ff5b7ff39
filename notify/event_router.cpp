#include "notify/event_router.hpp"

#include <utility>

namespace rivo::notify {

EventRouter::EventRouter(double notify_after_s, std::function<double()> steady_now)
    : steady_now_(std::move(steady_now)),
      hold_back_(notify_after_s, [this](const analysis::Event& event) {
          for (analysis::EventListener* listener : held_back_) listener->on_event(event);
      }) {}

void EventRouter::add_immediate(analysis::EventListener& listener) {
    immediate_.push_back(&listener);
}

void EventRouter::add_held_back(analysis::EventListener& listener) {
    held_back_.push_back(&listener);
}

void EventRouter::on_event(const analysis::Event& event) {
    for (analysis::EventListener* listener : immediate_) listener->on_event(event);
    hold_back_.take(event, steady_now_ ? steady_now_() : HoldBack::kEventTime);
}

}  // namespace rivo::notify
