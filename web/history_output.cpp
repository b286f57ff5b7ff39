#include "web/history_output.hpp"

#include "outputs/csv_log.hpp"

namespace rivo::web {

HistoryOutput::HistoryOutput(HistoryStore& store)
    : store_(store), reader_([this](const analysis::LoggedReport& r) {
          read_ = r;
          have_read_ = true;
      }) {
    reader_.begin_file("report");
    reader_.feed_line(outputs::CsvLog::header());
}

void HistoryOutput::publish(const StatusReport& report, const Screen&) {
    have_read_ = false;
    reader_.feed_line(outputs::CsvLog::row(report));
    if (!have_read_) return;  // a row the log itself could not read back is no data either
    store_.append(history_record(read_));
    if (!read_.complete) return;
    const bool locked = read_.lock_code == analysis::kLockedCode;
    if (!locked && last_locked_) lock_losses_.fetch_add(1, std::memory_order_relaxed);
    if (!locked && locked_once_ && !in_holdover_) {
        in_holdover_ = true;
        holdovers_.fetch_add(1, std::memory_order_relaxed);
    }
    if (locked) {
        locked_once_ = true;
        in_holdover_ = false;
    }
    last_locked_ = locked;
}

}  // namespace rivo::web
