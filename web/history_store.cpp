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

bool HistoryStore::Stretch::plausible(double utc_s, double steady_s, double span_s) const {
    if (!anchored) return true;
    const bool steady_known = std::isfinite(steady_s) && std::isfinite(anchor_steady_s);
    if (open) {
        // Since the log's newest row the monitor may have been stopped for any time: a report
        // belongs to the log's past while some of that past is still within the span of it.
        const double elapsed_s = steady_known ? std::max(0.0, steady_s - anchor_steady_s) : 0;
        return utc_s >= anchor_utc_s - kClockTolerance_s &&
               utc_s <= anchor_utc_s + elapsed_s + span_s + kClockTolerance_s;
    }
    if (!steady_known) return true;
    return std::fabs(utc_s - now_at(steady_s)) <= kClockTolerance_s;
}

void HistoryStore::append(const HistoryRecord& record, double steady_s) {
    // A new block is made before the lock is taken (only the main loop appends, so the one
    // that will be written to cannot change meanwhile): readers never wait for an allocation.
    bool full = false;
    {
        std::lock_guard lock(mutex_);
        full = main_.live_end == main_.live.size() * HistoryView::kBlock;
    }
    std::shared_ptr<HistoryView::Block> fresh;
    if (full) fresh = std::make_shared<HistoryView::Block>();
    std::lock_guard lock(mutex_);
    const double utc_s = record.utc_s;
    // The log's past kept apart at start: its clock starts with the first report.
    if (kept_ && kept_->open && std::isnan(kept_->anchor_steady_s))
        kept_->anchor_steady_s = steady_s;
    if (main_.plausible(utc_s, steady_s, span_s_)) {
        append_locked(main_, record, steady_s, std::move(fresh));
    } else if (kept_ && kept_->plausible(utc_s, steady_s, span_s_)) {
        // The clock came back to the time of the stretch kept at its step: that stretch is the
        // history again, and the reports stamped in the step are set aside.
        set_aside_.clock_step += static_cast<long long>(main_.size());
        main_ = std::move(*kept_);
        kept_.reset();
        append_locked(main_, record, steady_s, std::move(fresh));
    } else {
        // A step of the host clock: what is held is kept as it is, and a stretch begins.
        if (kept_) set_aside_.clock_step += static_cast<long long>(kept_->size());
        kept_ = std::move(main_);
        main_ = Stretch{};
        append_locked(main_, record, steady_s, std::move(fresh));
    }
    // The kept stretch ages by the steady clock, as if the host clock had not stepped.
    if (kept_ && std::isfinite(kept_->anchor_steady_s) && std::isfinite(steady_s)) {
        trim(*kept_, kept_->now_at(steady_s));
        if (kept_->size() == 0) kept_.reset();
    }
    ++generation_;
}

void HistoryStore::append_locked(Stretch& stretch, const HistoryRecord& record, double steady_s,
                                 std::shared_ptr<HistoryView::Block> fresh) {
    set_aside_later(stretch, record.utc_s);
    if (stretch.live_end < stretch.live.size() * HistoryView::kBlock) {
        (*stretch.live.back())[stretch.live_end % HistoryView::kBlock] = record;
    } else {
        if (!fresh) fresh = std::make_shared<HistoryView::Block>();
        (*fresh)[0] = record;
        stretch.live.push_back(std::move(fresh));
    }
    ++stretch.live_end;
    stretch.anchored = true;
    stretch.open = false;
    stretch.anchor_utc_s = record.utc_s;
    stretch.anchor_steady_s = steady_s;
    trim(stretch, record.utc_s);
}

// The host clock went back to utc_s: what is held with a later time was stamped by a clock
// that was ahead. Only the newest records can be later (the rest are in order behind them).
void HistoryStore::set_aside_later(Stretch& s, double utc_s) {
    const std::size_t end_before = s.live_end;
    while (s.live_end > s.live_begin && s.live_at(s.live_end - 1).utc_s > utc_s) --s.live_end;
    if (s.live_end != end_before) {
        set_aside_.future += static_cast<long long>(end_before - s.live_end);
        // A view taken before may still show the records set aside, so the blocks they lie in
        // are never written again: those past the end go, a last block kept in part is copied.
        s.live.resize((s.live_end + HistoryView::kBlock - 1) / HistoryView::kBlock);
        if (s.live_end % HistoryView::kBlock != 0)
            s.live.back() = std::make_shared<HistoryView::Block>(*s.live.back());
    }
    if (s.live_end > s.live_begin || !s.past) return;
    // Nothing live is left: the past's own newest rows may be later too.
    const auto later =
        std::upper_bound(s.past->begin() + static_cast<std::ptrdiff_t>(s.past_begin), s.past->end(),
                         utc_s, [](double t, const HistoryRecord& r) { return t < r.utc_s; });
    if (later == s.past->end()) return;
    set_aside_.future += s.past->end() - later;
    s.past = std::make_shared<const std::vector<HistoryRecord>>(
        s.past->begin() + static_cast<std::ptrdiff_t>(s.past_begin), later);
    s.past_begin = 0;
}

void HistoryStore::trim(Stretch& s, double now_utc_s) {
    const double oldest = now_utc_s - span_s_;
    if (s.past) {
        while (s.past_begin < s.past->size() && (*s.past)[s.past_begin].utc_s < oldest)
            ++s.past_begin;
        if (s.past_begin == s.past->size()) {
            s.past.reset();
            s.past_begin = 0;
        }
    }
    while (s.live_begin < s.live_end && s.live_at(s.live_begin).utc_s < oldest) ++s.live_begin;
    // Whole blocks behind the oldest record held go (readers holding a view keep theirs).
    while (s.live_begin >= HistoryView::kBlock) {
        s.live.erase(s.live.begin());
        s.live_begin -= HistoryView::kBlock;
        s.live_end -= HistoryView::kBlock;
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
    const bool live = main_.live_begin < main_.live_end;
    const double now = now_utc_s      ? *now_utc_s
                       : live         ? main_.live_at(main_.live_end - 1).utc_s
                       : past.empty() ? 0
                                      : past.back().utc_s;
    // Rows ahead of the clock (a wrong date, or a clock that was ahead) are set aside.
    const auto future =
        std::upper_bound(past.begin(), past.end(), now + kFutureAllowance_s,
                         [](double t, const HistoryRecord& r) { return t < r.utc_s; });
    aside.future += past.end() - future;
    past.erase(future, past.end());
    // A clock more than the span past the log's newest row would hold none of it: the past is
    // then held back from its own newest row, as a stretch of its own.
    const bool apart = !past.empty() && past.back().utc_s < now - span_s_;
    const double newest = apart ? past.back().utc_s : now;
    const auto old_end = at_or_after(newest - span_s_);
    aside.too_old += old_end - past.begin();
    past.erase(past.begin(), old_end);
    if (!apart && live) past.erase(at_or_after(main_.live_at(main_.live_begin).utc_s), past.end());
    if (past.capacity() > past.size() + past.size() / 4) past.shrink_to_fit();
    set_aside_.future += aside.future;
    set_aside_.too_old += aside.too_old;
    ++generation_;
    if (past.empty()) return;
    const double last_s = past.back().utc_s;
    auto rows = std::make_shared<const std::vector<HistoryRecord>>(std::move(past));
    if (apart) {
        Stretch own;
        own.past = std::move(rows);
        own.anchored = own.open = true;
        own.anchor_utc_s = last_s;
        if (kept_) set_aside_.clock_step += static_cast<long long>(kept_->size());
        kept_ = std::move(own);
        return;
    }
    main_.past = std::move(rows);
    main_.past_begin = 0;
    if (!main_.anchored) {
        main_.anchored = main_.open = true;
        main_.anchor_utc_s = last_s;
    }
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

void HistoryStore::add_pieces(HistoryView& v, const Stretch& s, std::size_t from,
                              std::size_t to) const {
    const std::size_t past_count = s.past_count();
    if (from < std::min(to, past_count)) {
        v.add_piece({true, v.pasts_.size(), s.past_begin + from, std::min(to, past_count) - from});
        v.pasts_.push_back(s.past);
    }
    const std::size_t live_from = std::max(from, past_count);
    if (live_from < to) {
        v.add_piece(
            {false, v.blocks_.size(), s.live_begin + (live_from - past_count), to - live_from});
        v.blocks_.insert(v.blocks_.end(), s.live.begin(), s.live.end());
    }
}

namespace {

// The first record of the stretch at or after utc_s (after: strictly later).
template <typename Stretch>
std::size_t stretch_bound(const Stretch& s, double utc_s, bool after) {
    std::size_t low = 0, high = s.size();
    while (low < high) {
        const std::size_t mid = low + (high - low) / 2;
        const double t = s.at(mid).utc_s;
        if (after ? t <= utc_s : t < utc_s) {
            low = mid + 1;
        } else {
            high = mid;
        }
    }
    return low;
}

}  // namespace

HistoryView HistoryStore::view() const {
    HistoryView v;
    std::lock_guard lock(mutex_);
    v.generation_ = generation_;
    v.set_aside_ = set_aside_;
    const std::size_t size = main_.size();
    if (!kept_ || kept_->size() == 0) {
        add_pieces(v, main_, 0, size);
    } else if (size == 0) {
        add_pieces(v, *kept_, 0, kept_->size());
    } else {
        // The kept stretch's records before the newest stretch's first and after its last, in
        // time order around it; those between are still held, shown again when it comes back.
        const std::size_t head = stretch_bound(*kept_, main_.at(0).utc_s, false);
        const std::size_t tail = stretch_bound(*kept_, main_.at(size - 1).utc_s, true);
        add_pieces(v, *kept_, 0, head);
        add_pieces(v, main_, 0, size);
        add_pieces(v, *kept_, std::max(head, tail), kept_->size());
    }
    return v;
}

}  // namespace rivo::web
