#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "analysis/event_detector.hpp"
#include "analysis/logged_report.hpp"

// Every report the HTTP view has seen, from the data log's past rows and since start, for the
// history charts and the stability figures, in time order. What is held is the span back from
// the newest report whose time is plausible: each report's host time is checked against the
// steady clock's time since the one before, so that a step of the host clock (forward or
// back, beyond kClockTolerance_s) can neither empty the history nor break its order. At a step
// the reports held are kept aside as they are, ageing by the steady clock, and a new stretch
// begins with the stepped report; the view shows both in time order. When the clock comes back
// to the kept stretch's time, that stretch is the history again and the reports stamped in the
// step are set aside and counted: nothing held before is missing. The log's past is held back
// from the host clock at start, or, when that clock is more than the span past the log's
// newest row (a clock far ahead at boot, or a monitor stopped longer than the span), kept as
// such a stretch of its own, measured from its newest row. A row dated later than the clock at
// start is set aside and counted. A report costs sizeof(HistoryRecord) bytes (40);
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
    long long clock_step = 0;  // stamped while the host clock had stepped away and came back
};

// How far a report's host time may stray from the time the steady clock says has passed since
// the one before and still be the same clock: the event detector's, so that the history
// begins a stretch at each step the detector tells as a clock_step (which the event list
// takes out of its times), and at no other.
inline constexpr double kClockTolerance_s = analysis::kClockStepTolerance_s;

// How far a row of the log's past may lie ahead of the host clock and still be held (two
// machines' clocks, a log copied from another host).
inline constexpr double kFutureAllowance_s = 60;
analysis::LoggedReport logged_report(const HistoryRecord& record);

// A consistent picture of the held reports, oldest first; the blocks stay alive while held.
class HistoryView {
  public:
    static constexpr std::size_t kBlock = 4096;
    using Block = std::array<HistoryRecord, kBlock>;

    std::size_t size() const { return size_; }
    bool empty() const { return size() == 0; }
    const HistoryRecord& operator[](std::size_t i) const {
        const Piece* piece = pieces_.data();
        while (i >= piece->count) {
            i -= piece->count;
            ++piece;
        }
        const std::size_t at = piece->begin + i;
        if (piece->past) return (*pasts_[piece->source])[at];
        return (*blocks_[piece->source + at / kBlock])[at % kBlock];
    }
    // The first record at or after utc_s (size() when none); the records are in time order.
    std::size_t lower_bound(double utc_s) const;
    // Changes whenever the records held change: answers made from a view are known by it.
    std::uint64_t generation() const { return generation_; }
    const SetAside& set_aside() const { return set_aside_; }

  private:
    friend class HistoryStore;
    // A run of records in time order: part of a past vector, or of consecutive live blocks.
    struct Piece {
        bool past = false;
        std::size_t source = 0;  // the past's index in pasts_, or the first block's in blocks_
        std::size_t begin = 0, count = 0;
    };
    static constexpr std::size_t kMostPieces = 6;  // a stretch's past and live, and one kept
    void add_piece(Piece piece) {
        if (piece.count == 0) return;
        pieces_[pieces_used_++] = piece;
        size_ += piece.count;
    }
    std::vector<std::shared_ptr<const std::vector<HistoryRecord>>> pasts_;
    std::vector<std::shared_ptr<const Block>> blocks_;
    std::array<Piece, kMostPieces> pieces_{};
    std::size_t pieces_used_ = 0, size_ = 0;
    std::uint64_t generation_ = 0;
    SetAside set_aside_;
};

class HistoryStore {
  public:
    // Holds span_s seconds back from now: the time of the report appended last (the host
    // clock's when it was made), or for the log's past the clock's time its loader was given.
    explicit HistoryStore(double span_s) : span_s_(span_s) {}

    double span_s() const { return span_s_; }

    // A report drawn now (main loop), stamped with the host clock; steady_s: the steady
    // clock's seconds when it was made, which its host time is checked against (NaN: none, the
    // host time is taken as it is). Reports held with a later time (made before the clock was
    // stepped back by less than the tolerance) are set aside: the history stays in order.
    void append(const HistoryRecord& record, double steady_s = kNoSteadyTime);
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

    static constexpr double kNoSteadyTime = std::numeric_limits<double>::quiet_NaN();

  private:
    // A stretch of reports on one clock: the log's past, then the live reports.
    struct Stretch {
        std::shared_ptr<const std::vector<HistoryRecord>> past;
        std::size_t past_begin = 0;
        std::vector<std::shared_ptr<HistoryView::Block>> live;
        std::size_t live_begin = 0, live_end = 0;  // live_end: one past the last, over all blocks
        // Its clock: the last report held, on the host clock and the steady one (NaN: not
        // known); open: anchored at the log's newest row, the time since then not known.
        double anchor_utc_s = 0, anchor_steady_s = kNoSteadyTime;
        bool anchored = false, open = false;

        std::size_t past_count() const { return past ? past->size() - past_begin : 0; }
        std::size_t size() const { return past_count() + live_end - live_begin; }
        const HistoryRecord& live_at(std::size_t i) const {
            return (*live[i / HistoryView::kBlock])[i % HistoryView::kBlock];
        }
        const HistoryRecord& at(std::size_t i) const {
            return i < past_count() ? (*past)[past_begin + i]
                                    : live_at(live_begin + i - past_count());
        }
        // The host time its clock gives at steady_s (NaN: not known).
        double now_at(double steady_s) const { return anchor_utc_s + (steady_s - anchor_steady_s); }
        // Whether a report stamped utc_s at steady_s is on this stretch's clock.
        bool plausible(double utc_s, double steady_s, double span_s) const;
    };

    void append_locked(Stretch& stretch, const HistoryRecord& record, double steady_s,
                       std::shared_ptr<HistoryView::Block> fresh);
    void trim(Stretch& stretch, double now_utc_s);
    void set_aside_later(Stretch& stretch, double utc_s);
    void add_pieces(HistoryView& v, const Stretch& stretch, std::size_t from, std::size_t to) const;

    const double span_s_;
    mutable std::mutex mutex_;
    Stretch main_;
    // The stretch held when the host clock last stepped away, while the clock may come back.
    std::optional<Stretch> kept_;
    bool past_done_ = false;
    std::uint64_t generation_ = 0;
    SetAside set_aside_;
};

}  // namespace rivo::web
