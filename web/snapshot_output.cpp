#include "web/snapshot_output.hpp"

#include <exception>

namespace rivo::web {

void SnapshotOutput::publish(const StatusReport& report, const Screen& picture) {
    std::shared_ptr<const WebSnapshot> snapshot;
    try {
        snapshot = make_web_snapshot(report, picture, last_.get());
    } catch (const std::exception&) {
        // No memory for a picture: the outputs keep the last one, the monitor goes on.
        return;
    }
    last_ = snapshot;
    if (store_ != nullptr) store_->publish(snapshot);
    if (file_ != nullptr) file_->write(snapshot->png);
}

}  // namespace rivo::web
