#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "analysis/logged_report.hpp"

// Every report the HTTP view has seen, from the data log's past rows and since start, for the
// history charts and the stability figures, in time order. What is held is the span back from
// the host clock's now, never from a row's own time: a row dated later than now (a log written
// while the clock was wrong, or reports made before the clock was stepped back) or earlier
// than the span is set aside and counted, so one bad date can neither blank the history nor
// break its order. A report costs sizeof(HistoryRecord) bytes (40);
// 30 days at one report every 6 s are 432,000 of them, 17 MB. The main loop appends and never
// waits for more than a few pointer copies: readers take a view (the blocks, shared) under the
// lock and read it after letting go.
namespace rivo::web {

struct HistoryRecord {
    double utc_s = 0;  // host time of the report
    double pps_ns = 0;
    double efc = 0;
    float pps_smoothed_ns = 0;  // NaN when the log had no such column
    float tracked = 0;
    float update_interval_s = 0;
    std::uint8_t in_view = 0;  // 255 when not known
    std::uint8_t lock_code = 0;
    bool complete = true;
};

HistoryRecord history_record(const analysis::LoggedReport& report);

// Rows kept out of the history, by why.
struct SetAside {
    long long future = 0;   // dated later than now (by more than kFutureAllowance_s for the past)
    long long too_old = 0;  // of the log's past, dated before the span
};

// How far a row of the log's past may lie ahead of the host clock and still be held (two
// machines' clocks, a log copied from another host).
inline constexpr double kFutureAllowance_s = 60;
analysis::LoggedReport logged_report(const HistoryRecord& record);

// A consistent picture of the held reports, oldest first; the blocks stay alive while held.
class HistoryView {
  public:
    static constexpr std::size_t kBlock = 4096;
    using Block = std::array<HistoryRecord, kBlock>;

    std::size_t size() const { return past_count_ + live_count_; }
    bool empty() const { return size() == 0; }
    const HistoryRecord& operator[](std::size_t i) const {
        if (i < past_count_) return (*past_)[past_begin_ + i];
        const std::size_t at = live_begin_ + (i - past_count_);
        return (*live_[at / kBlock])[at % kBlock];
    }
    // The first record at or after utc_s (size() when none); the records are in time order.
    std::size_t lower_bound(double utc_s) const;
    // Changes whenever the records held change: answers made from a view are known by it.
    std::uint64_t generation() const { return generation_; }
    const SetAside& set_aside() const { return set_aside_; }

  private:
    friend class HistoryStore;
    std::shared_ptr<const std::vector<HistoryRecord>> past_;
    std::size_t past_begin_ = 0, past_count_ = 0;
    std::vector<std::shared_ptr<const Block>> live_;
    std::size_t live_begin_ = 0, live_count_ = 0;
    std::uint64_t generation_ = 0;
    SetAside set_aside_;
};

class HistoryStore {
  public:
    // Holds span_s seconds back from now: the time of the report appended last (the host
    // clock's when it was made), or for the log's past the clock's time its loader was given.
    explicit HistoryStore(double span_s) : span_s_(span_s) {}

    double span_s() const { return span_s_; }

    // A report drawn now (main loop), stamped with the host clock. Reports held with a later
    // time (made before the clock was stepped back) are set aside: the history stays in order.
    void append(const HistoryRecord& record);
    // The data log's rows from before start, once (the loader's thread), with what the loader
    // set aside already; those not older than the first report appended are left out, and
    // those later than now_utc_s (the host clock at start) or before the span set aside.
    // Without a time, the newest report appended stands for now, or else the newest row.
    void add_past(std::vector<HistoryRecord> past, SetAside aside = {},
                  std::optional<double> now_utc_s = std::nullopt);
    // Whether the past has been read (or there was none to read).
    bool past_done() const;
    void mark_past_done();

    HistoryView view() const;
    // That of the view taken now.
    std::uint64_t generation() const;

  private:
    void trim_locked(double now_utc_s);
    void set_aside_later_locked(double utc_s);
    const HistoryRecord& live_at(std::size_t i) const {
        return (*live_[i / HistoryView::kBlock])[i % HistoryView::kBlock];
    }

    const double span_s_;
    mutable std::mutex mutex_;
    std::shared_ptr<const std::vector<HistoryRecord>> past_;
    std::size_t past_begin_ = 0;
    std::vector<std::shared_ptr<HistoryView::Block>> live_;
    std::size_t live_begin_ = 0, live_end_ = 0;  // live_end_: one past the last, over all blocks
    bool past_done_ = false;
    std::uint64_t generation_ = 0;
    SetAside set_aside_;
};

}  // namespace rivo::web
