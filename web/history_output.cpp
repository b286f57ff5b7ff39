/*
 * Turns each report into a log row and feeds it to the reader, whose callback fills read_; publish
 * then stores that copy and, if it is complete, updates the atomic counts from it.
 */
#include "web/history_output.hpp"

#include "outputs/csv_log.hpp"

namespace rivo::web {

HistoryOutput::HistoryOutput(HistoryStore& store, std::function<double()> steady_now)
    : store_(store),
      steady_now_(std::move(steady_now)),
      reader_([this](const analysis::LoggedReport& r) {
          read_ = r;
          have_read_ = true;
      }) {
    reader_.begin_file("report");
    reader_.feed_line(outputs::CsvLog::header());
}

void HistoryOutput::publish(const StatusReport& report, const Screen&) {
    // Cleared first because the callback sets it inside feed_line; otherwise an unreadable row
    // would store the previous report again.
    have_read_ = false;
    reader_.feed_line(outputs::CsvLog::row(report));
    if (!have_read_) return;  // a row the log itself could not read back is no data either
    store_.append(history_record(read_), steady_now_ ? steady_now_() : HistoryStore::kNoSteadyTime);
    if (!read_.complete) return;
    lock_.add(read_);
    lock_losses_.store(lock_.losses(), std::memory_order_relaxed);
    holdovers_.store(lock_.holdovers(), std::memory_order_relaxed);
}

}  // namespace rivo::web
