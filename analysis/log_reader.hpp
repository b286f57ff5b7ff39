#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <span>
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
    // The file begins with a row and no columns were known from a file before: read under
    // the columns the monitor writes now (its header lost, e.g. to a copy-truncate).
    bool headerless = false;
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

    // The header row the monitor writes now (outputs/csv_log.cpp makes it from the value
    // table; a test holds the two the same): a file that begins with a row of these columns
    // reads without its header.
    static constexpr const char* kCurrentHeader =
        "host_time_utc,report,receiver_time,lock_code,lock_word,pps_offset_ns,"
        "pps_offset_smoothed_ns,efc,tracked,in_view,tracked_smoothed,in_view_smoothed,"
        "update_interval_s,complete";

    using Sink = std::function<void(const LoggedReport&)>;
    explicit LogReader(Sink sink) : sink_(std::move(sink)) {}

    void begin_file(std::string name);
    void feed(std::string_view bytes);
    // One whole line, without its line end (a carriage return before it is dropped).
    void feed_line(std::string_view line);
    // Ends the file; what followed the last line end is its last line.
    FileVerdict end_file();

    // The file's first line was neither a header row of ours nor a row: it is no data log,
    // the rest of the file is not read, and the caller need hand over no more of it (a
    // compressed file of anything else could be gigabytes long). end_file() says the same.
    bool refused() const { return file_refused_; }

    long long unreadable_rows() const { return unreadable_; }
    const std::optional<UnreadableRow>& first_unreadable() const { return first_unreadable_; }
    long long reports_read() const { return reports_; }

    // One large file read on several threads: once this reader has read the file's first
    // line alone, whether it was a header row of ours; then, for each later stretch of the
    // file in order, the counts of a reader given that header line and then the stretch,
    // taken in as if this one had read it (the stretch begins after lines_before lines).
    bool began_with_header() const { return file_has_header_ && file_lines_ == 1 && columns_; }
    long long header_rows() const { return header_rows_; }  // read, ours or not, in any file
    long long lines_read() const { return file_lines_; }    // of the file begun last
    // The part's reports are handed to this reader's sink, in order.
    void take_in(const LogReader& part, long long lines_before,
                 std::span<const LoggedReport> reports);

  private:
    struct Columns {
        std::size_t count = 0;  // fields in the header row
        std::size_t time = 0, code = 0, pps = 0, efc = 0, interval = 0;
        std::optional<std::size_t> tracked, complete, smoothed, in_view;
    };
    void take_line(std::string_view line);
    void too_long();
    bool take_header(const std::vector<std::string_view>& fields);
    static std::optional<Columns> columns_of(const std::vector<std::string_view>& fields);
    bool read_headerless(const std::vector<std::string_view>& fields);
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
    bool file_headerless_ = false;
    bool file_refused_ = false;
    long long file_reports_ = 0;
    long long file_lines_ = 0;
    long long unreadable_ = 0;
    long long reports_ = 0;
    long long header_rows_ = 0;
    std::optional<UnreadableRow> first_unreadable_;
    std::vector<std::string_view> fields_;
    LogTimeReader times_;
};

// The fields of one CSV line, as they stand (a quoted field keeps its quotes); nothing when a
// quoted field is not closed.
bool split_csv_line(std::string_view line, std::vector<std::string_view>& fields);

}  // namespace rivo::analysis
