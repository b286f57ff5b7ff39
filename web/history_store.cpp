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
        set_aside_later_locked(record.utc_s);
        if (live_end_ < live_.size() * HistoryView::kBlock) {
            (*live_.back())[live_end_ % HistoryView::kBlock] = record;
            ++live_end_;
            ++generation_;
            trim_locked(record.utc_s);
            return;
        }
    }
    fresh = std::make_shared<HistoryView::Block>();
    (*fresh)[0] = record;
    std::lock_guard lock(mutex_);
    set_aside_later_locked(record.utc_s);
    if (live_end_ < live_.size() * HistoryView::kBlock) {
        // Reports set aside meanwhile left room in the last block.
        (*live_.back())[live_end_ % HistoryView::kBlock] = record;
    } else {
        live_.push_back(std::move(fresh));
    }
    ++live_end_;
    ++generation_;
    trim_locked(record.utc_s);
}

// The host clock went back to utc_s: what is held with a later time was stamped by a clock
// that was ahead. Only the newest records can be later (the rest are in order behind them).
void HistoryStore::set_aside_later_locked(double utc_s) {
    const std::size_t end_before = live_end_;
    while (live_end_ > live_begin_ && live_at(live_end_ - 1).utc_s > utc_s) --live_end_;
    if (live_end_ != end_before) {
        set_aside_.future += static_cast<long long>(end_before - live_end_);
        ++generation_;
        // A view taken before may still show the records set aside, so the blocks they lie in
        // are never written again: those past the end go, a last block kept in part is copied.
        live_.resize((live_end_ + HistoryView::kBlock - 1) / HistoryView::kBlock);
        if (live_end_ % HistoryView::kBlock != 0)
            live_.back() = std::make_shared<HistoryView::Block>(*live_.back());
    }
    if (live_end_ > live_begin_ || !past_) return;
    // Nothing live is left: the past's own newest rows may be later too.
    const auto later =
        std::upper_bound(past_->begin() + static_cast<std::ptrdiff_t>(past_begin_), past_->end(),
                         utc_s, [](double t, const HistoryRecord& r) { return t < r.utc_s; });
    if (later == past_->end()) return;
    set_aside_.future += past_->end() - later;
    past_ = std::make_shared<const std::vector<HistoryRecord>>(
        past_->begin() + static_cast<std::ptrdiff_t>(past_begin_), later);
    past_begin_ = 0;
    ++generation_;
}

void HistoryStore::trim_locked(double now_utc_s) {
    const double oldest = now_utc_s - span_s_;
    if (past_) {
        while (past_begin_ < past_->size() && (*past_)[past_begin_].utc_s < oldest) ++past_begin_;
        if (past_begin_ == past_->size()) {
            past_.reset();
            past_begin_ = 0;
        }
    }
    while (live_begin_ < live_end_ && live_at(live_begin_).utc_s < oldest) ++live_begin_;
    // Whole blocks behind the oldest record held go (readers holding a view keep theirs).
    while (live_begin_ >= HistoryView::kBlock) {
        live_.erase(live_.begin());
        live_begin_ -= HistoryView::kBlock;
        live_end_ -= HistoryView::kBlock;
    }
}

void HistoryStore::add_past(std::vector<HistoryRecord> past, SetAside aside,
                            std::optional<double> now_utc_s) {
    const auto earlier = [](const HistoryRecord& a, const HistoryRecord& b) {
        return a.utc_s < b.utc_s;
    };
    if (!std::is_sorted(past.begin(), past.end(), earlier))
        std::stable_sort(past.begin(), past.end(), earlier);
    const auto at_or_after = [&](double t) {
        return std::lower_bound(past.begin(), past.end(), t,
                                [](const HistoryRecord& r, double u) { return r.utc_s < u; });
    };
    // Without a clock, the newest report or row stands for now, as the constructor says.
    std::lock_guard lock(mutex_);
    const double now = now_utc_s                 ? *now_utc_s
                       : live_begin_ < live_end_ ? live_at(live_end_ - 1).utc_s
                       : past.empty()            ? 0
                                                 : past.back().utc_s;
    // Rows ahead of the clock (a wrong date, or a clock that was ahead) are set aside.
    const auto future =
        std::upper_bound(past.begin(), past.end(), now + kFutureAllowance_s,
                         [](double t, const HistoryRecord& r) { return t < r.utc_s; });
    aside.future += past.end() - future;
    past.erase(future, past.end());
    const auto old_end = at_or_after(now - span_s_);
    aside.too_old += old_end - past.begin();
    past.erase(past.begin(), old_end);
    if (live_begin_ < live_end_) past.erase(at_or_after(live_at(live_begin_).utc_s), past.end());
    if (past.capacity() > past.size() + past.size() / 4) past.shrink_to_fit();
    past_ = std::make_shared<const std::vector<HistoryRecord>>(std::move(past));
    past_begin_ = 0;
    set_aside_.future += aside.future;
    set_aside_.too_old += aside.too_old;
    ++generation_;
}

bool HistoryStore::past_done() const {
    std::lock_guard lock(mutex_);
    return past_done_;
}

void HistoryStore::mark_past_done() {
    std::lock_guard lock(mutex_);
    past_done_ = true;
    ++generation_;
}

std::uint64_t HistoryStore::generation() const {
    std::lock_guard lock(mutex_);
    return generation_;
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
    v.generation_ = generation_;
    v.set_aside_ = set_aside_;
    return v;
}

}  // namespace rivo::web
