#include "web/snapshot_output.hpp"

#include <exception>

namespace rivo::web {

void SnapshotOutput::publish(const StatusReport& report, const Screen& picture) {
    std::shared_ptr<const WebSnapshot> snapshot;
    try {
        const Screen* shown = &picture;
        if (!blanked_.empty()) {
            // One copy kept and drawn over, so a report costs no new picture's memory.
            if (!shown_) shown_ = std::make_unique<Screen>();
            *shown_ = picture;
            for (const BlankedArea& area : blanked_)
                shown_->filled_box(area.x1, area.y1, area.x2, area.y2, 0);
            shown = shown_.get();
        }
        snapshot = make_web_snapshot(report, *shown, last_.get());
    } catch (const std::exception&) {
        // No memory for a picture: the outputs keep the last one, the monitor goes on.
        return;
    }
    last_ = snapshot;
    if (store_ != nullptr) store_->publish(snapshot);
    if (file_ != nullptr) file_->write(snapshot->png);
}

}  // namespace rivo::web
