#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <thread>

#include "analysis/log_reader.hpp"
#include "analysis/stability.hpp"
#include "web/history_store.hpp"

namespace rivo::web {

// Reads the data log's rows from before start into the history store, on a thread of its own
// at the lowest priority, so that neither the port's opening nor the first poll waits for it.
// Only the bytes the file held when the loader was made are read (the monitor appends to the
// same file meanwhile), and only rows within the store's span back from the host clock's now:
// rows dated later than now or before the span are set aside and counted (HistoryStore).
class HistoryLoader {
  public:
    // Notes the file's length now, and the host clock's time (what the past is measured
    // against); reading starts with start().
    // A log that begins without its header is read under the current columns and said once
    // on errors.
    HistoryLoader(std::string path, HistoryStore& store, double now_utc_s, std::ostream& errors);
    ~HistoryLoader();  // waits for the thread (which stops early when asked)
    HistoryLoader(const HistoryLoader&) = delete;
    HistoryLoader& operator=(const HistoryLoader&) = delete;

    // Also hands every past row read, in the file's order, to row, then calls done, both on the
    // loader's thread (the events rebuilt from the past); set before start().
    void also_read(std::function<void(const analysis::LoggedReport&)> row,
                   std::function<void()> done) {
        row_ = std::move(row);
        done_ = std::move(done);
    }
    void start();

    // Once the past is in the store: the rows that could not be read, as rivo-stats counts
    // them, put in the document (before then, nothing).
    void note_unreadable(analysis::StabilityDocument& document) const;

    // Reads the file's first length bytes as it would (the thread's work, callable directly):
    // the rows within span_s back from now_utc_s (and kFutureAllowance_s ahead of it), in time
    // order; aside counts the others. Every row not dated later than now also goes to row.
    static std::vector<HistoryRecord> read_log(
        const std::string& path, std::uint64_t length, double span_s, double now_utc_s,
        const std::atomic<bool>& stop, long long& unreadable,
        std::optional<analysis::UnreadableRow>& first, SetAside& aside, bool* headerless = nullptr,
        const std::function<void(const analysis::LoggedReport&)>& row = {});

  private:
    std::string path_;
    HistoryStore& store_;
    std::uint64_t length_ = 0;
    double now_utc_s_ = 0;
    std::ostream& errors_;
    std::atomic<bool> stop_{false};
    long long unreadable_ = 0;
    std::optional<analysis::UnreadableRow> first_;
    std::function<void(const analysis::LoggedReport&)> row_;
    std::function<void()> done_;
    std::thread thread_;
};

}  // namespace rivo::web
