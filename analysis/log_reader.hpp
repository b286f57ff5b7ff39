#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/logged_report.hpp"
#include "base/utc_time.hpp"

// The data log read back: bytes in any chunks (or one line at a time), one file after another,
// columns found by name in each header row, so that a log written by a later monitor with more
// columns reads, and a log appended to across restarts (header rows inside it) reads through.
// Nothing here opens a file: the caller hands over the bytes.
namespace rivo::analysis {

// Where the first row that could not be read lies, and why.
struct UnreadableRow {
    std::string file;
    long long line = 0;
    std::string why;
};

// What one file turned out to be.
struct FileVerdict {
    bool is_log = false;  // a header row with the log's columns, or rows that read under the
                          // columns of the file before (a file cut off its header)
    bool empty = false;   // no line at all
    long long reports = 0;
};

class LogReader {
  public:
    // A row longer than this is not one of ours: counted as unreadable without being held.
    static constexpr std::size_t kLongestLine = 16 * 1024;
    // The columns a row must have; the others are optional (a log without `complete`, written
    // before the monitor marked its reports, has its code-0 rows taken as incomplete).
    static constexpr const char* kRequiredColumns[] = {"host_time_utc", "lock_code",
                                                       "pps_offset_ns", "efc", "update_interval_s"};

    using Sink = std::function<void(const LoggedReport&)>;
    explicit LogReader(Sink sink) : sink_(std::move(sink)) {}

    void begin_file(std::string name);
    void feed(std::string_view bytes);
    // One whole line, without its line end (a carriage return before it is dropped).
    void feed_line(std::string_view line);
    // Ends the file; what followed the last line end is its last line.
    FileVerdict end_file();

    long long unreadable_rows() const { return unreadable_; }
    const std::optional<UnreadableRow>& first_unreadable() const { return first_unreadable_; }
    long long reports_read() const { return reports_; }

  private:
    struct Columns {
        std::size_t count = 0;  // fields in the header row
        std::size_t time = 0, code = 0, pps = 0, efc = 0, interval = 0;
        std::optional<std::size_t> tracked, complete, smoothed, in_view;
    };
    void take_line(std::string_view line);
    void too_long();
    bool take_header(const std::vector<std::string_view>& fields);
    const char* read_row(const std::vector<std::string_view>& fields, LoggedReport& report);
    void unreadable(std::string why);

    Sink sink_;
    std::string file_;
    long long line_ = 0;
    std::string pending_;  // a line still arriving
    bool pending_too_long_ = false;
    std::optional<Columns> columns_;  // of the last header row read, in this file or before
    bool columns_known_ = false;      // a header row of ours has been read (any file)
    bool file_has_header_ = false;
    bool file_first_line_read_ = false;  // the file's first line read as a row (no header yet)
    bool file_first_line_seen_ = false;
    long long file_reports_ = 0;
    long long file_lines_ = 0;
    long long unreadable_ = 0;
    long long reports_ = 0;
    std::optional<UnreadableRow> first_unreadable_;
    std::vector<std::string_view> fields_;
    LogTimeReader times_;
};

// The fields of one CSV line, as they stand (a quoted field keeps its quotes); nothing when a
// quoted field is not closed.
bool split_csv_line(std::string_view line, std::vector<std::string_view>& fields);

}  // namespace rivo::analysis
