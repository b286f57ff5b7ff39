#pragma once

#include <mutex>
#include <string>

#include "analysis/liveness.hpp"

namespace rivo::web {

// What the detector last said of the receiver and its port, and where the view is, for the
// view's threads: the main loop puts each change in, a request copies the latest out; the lock
// guards that copy alone.
class LivenessStore : public analysis::LivenessListener {
  public:
    void on_liveness(const analysis::Liveness& now) override {
        std::lock_guard lock(mutex_);
        live_ = now;
    }
    analysis::Liveness latest() const {
        std::lock_guard lock(mutex_);
        return live_;
    }
    // Where people reach the view, once the server knows its port; empty: not said.
    void set_view_url(std::string url) {
        std::lock_guard lock(mutex_);
        view_url_ = std::move(url);
    }
    std::string view_url() const {
        std::lock_guard lock(mutex_);
        return view_url_;
    }

  private:
    mutable std::mutex mutex_;
    analysis::Liveness live_;
    std::string view_url_;
};

}  // namespace rivo::web
