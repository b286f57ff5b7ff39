#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "analysis/logged_report.hpp"

// Every report the HTTP view has seen, from the data log's past rows and since start, for the
// history charts and the stability figures. A report costs sizeof(HistoryRecord) bytes (40);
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

  private:
    friend class HistoryStore;
    std::shared_ptr<const std::vector<HistoryRecord>> past_;
    std::size_t past_begin_ = 0, past_count_ = 0;
    std::vector<std::shared_ptr<const Block>> live_;
    std::size_t live_begin_ = 0, live_count_ = 0;
};

class HistoryStore {
  public:
    // Holds span_s seconds back from the newest report.
    explicit HistoryStore(double span_s) : span_s_(span_s) {}

    double span_s() const { return span_s_; }

    // A report drawn now (main loop).
    void append(const HistoryRecord& record);
    // The data log's rows from before start, oldest first, once (the loader's thread); those
    // not older than the first report appended are left out.
    void add_past(std::vector<HistoryRecord> past);
    // Whether the past has been read (or there was none to read).
    bool past_done() const;
    void mark_past_done();

    HistoryView view() const;

  private:
    void trim_locked(double newest_utc_s);

    const double span_s_;
    mutable std::mutex mutex_;
    std::shared_ptr<const std::vector<HistoryRecord>> past_;
    std::size_t past_begin_ = 0;
    std::vector<std::shared_ptr<HistoryView::Block>> live_;
    std::size_t live_begin_ = 0, live_end_ = 0;  // live_end_: one past the last, over all blocks
    bool past_done_ = false;
};

}  // namespace rivo::web
