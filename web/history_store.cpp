#include "web/history_store.hpp"

#include <algorithm>
#include <cmath>

namespace rivo::web {

namespace {

float as_float(double value) {
    if (!std::isfinite(value) || std::fabs(value) > 3e38) return NAN;
    return static_cast<float>(value);
}

// Satellite counts are small; anything else is "not known".
std::uint8_t as_count(double value) {
    if (!(value >= 0 && value < 255)) return 255;
    return static_cast<std::uint8_t>(value);
}

}  // namespace

HistoryRecord history_record(const analysis::LoggedReport& r) {
    HistoryRecord record;
    record.utc_s = r.host_utc_s;
    record.pps_ns = r.pps_offset_ns;
    record.efc = r.efc;
    record.pps_smoothed_ns = as_float(r.pps_smoothed_ns);
    record.tracked = as_float(r.tracked);
    record.update_interval_s = as_float(r.update_interval_s);
    record.in_view = as_count(r.in_view);
    record.lock_code = static_cast<std::uint8_t>(std::clamp(r.lock_code, 0, 255));
    record.complete = r.complete;
    return record;
}

analysis::LoggedReport logged_report(const HistoryRecord& h) {
    analysis::LoggedReport r;
    r.host_utc_s = h.utc_s;
    r.update_interval_s = h.update_interval_s;
    r.lock_code = h.lock_code;
    r.pps_offset_ns = h.pps_ns;
    r.efc = h.efc;
    r.tracked = h.tracked;
    r.complete = h.complete;
    r.pps_smoothed_ns = h.pps_smoothed_ns;
    r.in_view = h.in_view == 255 ? NAN : h.in_view;
    return r;
}

std::size_t HistoryView::lower_bound(double utc_s) const {
    std::size_t low = 0, high = size();
    while (low < high) {
        const std::size_t mid = low + (high - low) / 2;
        if ((*this)[mid].utc_s < utc_s) {
            low = mid + 1;
        } else {
            high = mid;
        }
    }
    return low;
}

void HistoryStore::append(const HistoryRecord& record) {
    // The block is made before the lock is taken; readers never see past live_end_, so the
    // record is written in place before the count that shows it.
    std::shared_ptr<HistoryView::Block> fresh;
    {
        std::lock_guard lock(mutex_);
        if (live_end_ < live_.size() * HistoryView::kBlock) {
            (*live_.back())[live_end_ % HistoryView::kBlock] = record;
            ++live_end_;
            trim_locked(record.utc_s);
            return;
        }
    }
    fresh = std::make_shared<HistoryView::Block>();
    (*fresh)[0] = record;
    std::lock_guard lock(mutex_);
    live_.push_back(std::move(fresh));
    live_end_ = (live_.size() - 1) * HistoryView::kBlock + 1;
    trim_locked(record.utc_s);
}

void HistoryStore::trim_locked(double newest_utc_s) {
    const double oldest = newest_utc_s - span_s_;
    if (past_) {
        while (past_begin_ < past_->size() && (*past_)[past_begin_].utc_s < oldest) ++past_begin_;
        if (past_begin_ == past_->size()) {
            past_.reset();
            past_begin_ = 0;
        }
    }
    while (live_begin_ < live_end_ &&
           (*live_[live_begin_ / HistoryView::kBlock])[live_begin_ % HistoryView::kBlock].utc_s <
               oldest) {
        ++live_begin_;
    }
    // Whole blocks behind the oldest record held go (readers holding a view keep theirs).
    while (live_begin_ >= HistoryView::kBlock) {
        live_.erase(live_.begin());
        live_begin_ -= HistoryView::kBlock;
        live_end_ -= HistoryView::kBlock;
    }
}

void HistoryStore::add_past(std::vector<HistoryRecord> past) {
    std::lock_guard lock(mutex_);
    if (live_begin_ < live_end_) {
        const double first_live =
            (*live_[live_begin_ / HistoryView::kBlock])[live_begin_ % HistoryView::kBlock].utc_s;
        const auto from =
            std::lower_bound(past.begin(), past.end(), first_live,
                             [](const HistoryRecord& r, double t) { return r.utc_s < t; });
        past.erase(from, past.end());
    }
    if (past.capacity() > past.size() + past.size() / 4) past.shrink_to_fit();
    past_ = std::make_shared<const std::vector<HistoryRecord>>(std::move(past));
    past_begin_ = 0;
    if (live_begin_ < live_end_) {
        const auto& newest =
            (*live_[(live_end_ - 1) / HistoryView::kBlock])[(live_end_ - 1) % HistoryView::kBlock];
        trim_locked(newest.utc_s);
    } else if (!past_->empty()) {
        trim_locked(past_->back().utc_s);
    }
}

bool HistoryStore::past_done() const {
    std::lock_guard lock(mutex_);
    return past_done_;
}

void HistoryStore::mark_past_done() {
    std::lock_guard lock(mutex_);
    past_done_ = true;
}

HistoryView HistoryStore::view() const {
    HistoryView v;
    std::lock_guard lock(mutex_);
    if (past_) {
        v.past_ = past_;
        v.past_begin_ = past_begin_;
        v.past_count_ = past_->size() - past_begin_;
    }
    v.live_.assign(live_.begin(), live_.end());
    v.live_begin_ = live_begin_;
    v.live_count_ = live_end_ - live_begin_;
    return v;
}

}  // namespace rivo::web
