#include "analysis/log_reader.hpp"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "base/utc_time.hpp"

namespace rivo::analysis {

namespace {

constexpr double kLongestInterval_s = 86400;
// Beyond single precision the monitor could not have written it.
constexpr double kLargestValue = 3.4028234663852886e38;

bool number(std::string_view text, double& value) {
    if (text.empty()) return false;
    // Most fields are short whole numbers ("4", "19742", "-3"): read those at once.
    if (text.size() <= 15) {
        std::size_t at = text[0] == '-' ? 1 : 0;
        long long whole = 0;
        bool digits = at < text.size();
        for (std::size_t i = at; i < text.size() && digits; ++i) {
            const char c = text[i];
            digits = c >= '0' && c <= '9';
            whole = whole * 10 + (c - '0');
        }
        if (digits) {
            value = static_cast<double>(at == 1 ? -whole : whole);
            return true;
        }
    }
    const char* end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, value);
    return result.ec == std::errc() && result.ptr == end && std::isfinite(value) &&
           std::fabs(value) <= kLargestValue;
}

// A header row names host_time_utc among its fields; a row of ours never holds that text
// unquoted, and its host time starts with a digit.
bool is_header(const std::vector<std::string_view>& fields) {
    const std::string_view first = fields.front();
    if (!first.empty() && first[0] >= '0' && first[0] <= '9') return false;
    for (const std::string_view field : fields) {
        if (field == "host_time_utc") return true;
    }
    return false;
}

// The first comma at or after p, or end: eight bytes at a time (the rows are mostly short
// fields, too short for a library call each).
const char* next_comma(const char* p, const char* end) {
    if constexpr (std::endian::native == std::endian::little) {
        constexpr std::uint64_t kCommas = 0x2C2C2C2C2C2C2C2Cull;
        constexpr std::uint64_t kOnes = 0x0101010101010101ull;
        constexpr std::uint64_t kHighs = 0x8080808080808080ull;
        while (end - p >= 8) {
            std::uint64_t word;
            std::memcpy(&word, p, 8);
            const std::uint64_t x = word ^ kCommas;  // a comma's byte becomes zero
            const std::uint64_t zero = (x - kOnes) & ~x & kHighs;
            if (zero != 0) return p + (std::countr_zero(zero) >> 3);
            p += 8;
        }
    }
    while (p < end && *p != ',') ++p;
    return p;
}

}  // namespace

bool split_csv_line(std::string_view line, std::vector<std::string_view>& fields) {
    fields.clear();
    const char* p = line.data();
    const char* const end = p + line.size();
    for (;;) {
        const char* start = p;
        if (p < end && *p == '"') {
            ++p;
            for (;;) {
                const void* quote = std::memchr(p, '"', static_cast<std::size_t>(end - p));
                if (!quote) return false;
                p = static_cast<const char*>(quote) + 1;
                if (p < end && *p == '"') {
                    ++p;  // a doubled quote stands for one
                    continue;
                }
                break;
            }
            if (p < end && *p != ',') return false;  // text after the closing quote
        } else {
            p = next_comma(p, end);
        }
        fields.emplace_back(start, static_cast<std::size_t>(p - start));
        if (p >= end) return true;
        ++p;  // the comma
    }
}

void LogReader::begin_file(std::string name) {
    file_ = std::move(name);
    line_ = 0;
    pending_.clear();
    pending_too_long_ = false;
    file_has_header_ = false;
    file_first_line_read_ = false;
    file_first_line_seen_ = false;
    file_headerless_ = false;
    file_refused_ = false;
    file_reports_ = 0;
    file_lines_ = 0;
}

void LogReader::feed(std::string_view bytes) {
    while (!bytes.empty() && !file_refused_) {
        const void* end = std::memchr(bytes.data(), '\n', bytes.size());
        const std::size_t length =
            end ? static_cast<std::size_t>(static_cast<const char*>(end) - bytes.data())
                : bytes.size();
        const std::string_view piece = bytes.substr(0, length);
        if (pending_.empty() && !pending_too_long_ && end) {
            feed_line(piece);  // the usual case: a whole line within the chunk, no copy
        } else {
            if (!pending_too_long_) {
                if (pending_.size() + piece.size() > kLongestLine) {
                    pending_too_long_ = true;
                    if (!file_first_line_seen_) file_refused_ = true;
                    pending_.clear();
                    pending_.shrink_to_fit();
                } else {
                    pending_.append(piece);
                }
            }
            if (end) {
                if (pending_too_long_) {
                    too_long();
                } else {
                    take_line(pending_);
                }
                pending_.clear();
                pending_too_long_ = false;
            }
        }
        if (!end) return;
        bytes.remove_prefix(length + 1);
    }
}

void LogReader::feed_line(std::string_view line) {
    if (line.size() > kLongestLine) {
        too_long();
        return;
    }
    take_line(line);
}

void LogReader::too_long() {
    if (!file_first_line_seen_) file_refused_ = true;
    ++line_;
    ++file_lines_;
    file_first_line_seen_ = true;
    unreadable("a line longer than " + std::to_string(kLongestLine) + " bytes");
}

FileVerdict LogReader::end_file() {
    if (file_refused_) {
        // Nothing after a refused first line is read.
    } else if (pending_too_long_) {
        too_long();
    } else if (!pending_.empty()) {
        std::string last = std::move(pending_);
        take_line(last);
    }
    pending_.clear();
    pending_too_long_ = false;
    FileVerdict verdict;
    verdict.empty = file_lines_ == 0;
    verdict.is_log = !file_refused_ && (file_has_header_ || file_first_line_read_);
    verdict.headerless = file_headerless_;
    verdict.reports = file_reports_;
    return verdict;
}

void LogReader::take_in(const LogReader& part, long long lines_before,
                        std::span<const LoggedReport> reports) {
    for (const LoggedReport& report : reports) sink_(report);
    // The part counted the header as its line 1: its line k is line lines_before + k - 1.
    const long long lines = part.file_lines_ - 1;
    if (!first_unreadable_ && part.first_unreadable_) {
        first_unreadable_ = *part.first_unreadable_;
        first_unreadable_->line += lines_before - 1;
    }
    unreadable_ += part.unreadable_;
    reports_ += part.reports_;
    file_reports_ += part.file_reports_;
    line_ += lines;
    file_lines_ += lines;
}

void LogReader::unreadable(std::string why) {
    ++unreadable_;
    if (!first_unreadable_) first_unreadable_ = UnreadableRow{file_, line_, std::move(why)};
}

void LogReader::take_line(std::string_view line) {
    ++line_;
    ++file_lines_;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const bool first_line = !file_first_line_seen_;
    file_first_line_seen_ = true;
    if (line.empty()) return;
    // Until the first line proves a header row of ours or a row, the file is no data log.
    if (first_line) file_refused_ = true;
    if (!split_csv_line(line, fields_)) {
        unreadable("a quoted field is not closed (a cut line?)");
        return;
    }
    if (is_header(fields_)) {
        ++header_rows_;
        if (take_header(fields_)) {
            file_has_header_ = true;
            if (first_line) file_refused_ = false;
        } else {
            unreadable("a header row without the data log's columns");
        }
        return;
    }
    if (!columns_ && !(first_line && !columns_known_ && read_headerless(fields_))) {
        unreadable(columns_known_ ? "a row under a header row that is not the data log's"
                                  : "a row before any header row");
        return;
    }
    LoggedReport report;
    if (const char* why = read_row(fields_, report)) {
        unreadable(why);
        return;
    }
    if (first_line) {
        file_first_line_read_ = true;
        file_refused_ = false;
    }
    ++reports_;
    ++file_reports_;
    sink_(report);
}

// A first line that reads as a row of the current columns takes them for the file.
bool LogReader::read_headerless(const std::vector<std::string_view>& fields) {
    static const std::optional<Columns> current = [] {
        std::vector<std::string_view> names;
        split_csv_line(kCurrentHeader, names);
        return columns_of(names);
    }();
    if (!current) return false;
    columns_ = current;
    LoggedReport report;
    if (read_row(fields, report) != nullptr) {
        columns_.reset();
        return false;
    }
    columns_known_ = true;
    file_headerless_ = true;
    return true;
}

bool LogReader::take_header(const std::vector<std::string_view>& fields) {
    columns_ = columns_of(fields);
    if (!columns_) return false;
    columns_known_ = true;
    return true;
}

std::optional<LogReader::Columns> LogReader::columns_of(
    const std::vector<std::string_view>& fields) {
    Columns columns;
    columns.count = fields.size();
    bool found[std::size(kRequiredColumns)] = {};
    std::size_t* places[] = {&columns.time, &columns.code, &columns.pps, &columns.efc,
                             &columns.interval};
    for (std::size_t i = 0; i < fields.size(); ++i) {
        for (std::size_t c = 0; c < std::size(kRequiredColumns); ++c) {
            if (fields[i] == kRequiredColumns[c] && !found[c]) {
                found[c] = true;
                *places[c] = i;
            }
        }
        if (fields[i] == "tracked" && !columns.tracked) columns.tracked = i;
        if (fields[i] == "complete" && !columns.complete) columns.complete = i;
        if (fields[i] == "pps_offset_smoothed_ns" && !columns.smoothed) columns.smoothed = i;
        if (fields[i] == "in_view" && !columns.in_view) columns.in_view = i;
    }
    for (const bool f : found)
        if (!f) return std::nullopt;
    return columns;
}

const char* LogReader::read_row(const std::vector<std::string_view>& fields, LoggedReport& report) {
    const Columns& c = *columns_;
    if (fields.size() < c.count) return "fewer fields than the header row names (a cut line?)";
    if (fields.size() > c.count) return "more fields than the header row names";
    const auto time = times_.read(fields[c.time]);
    if (!time) return "host_time_utc is not a time of the form 2026-12-21T04:17:32.123Z";
    report.host_utc_s = *time;
    double code = 0;
    if (!number(fields[c.code], code) || code < 0 || code > kHighestLockCode ||
        code != std::floor(code)) {
        return "lock_code is not 0, 1, 2, 3 or 4";
    }
    report.lock_code = static_cast<int>(code);
    if (!number(fields[c.pps], report.pps_offset_ns)) return "pps_offset_ns is not a number";
    if (!number(fields[c.efc], report.efc)) return "efc is not a number";
    if (!number(fields[c.interval], report.update_interval_s) || report.update_interval_s <= 0 ||
        report.update_interval_s > kLongestInterval_s) {
        return "update_interval_s is not a number of seconds from 0 to 86400";
    }
    if (c.tracked && !number(fields[*c.tracked], report.tracked)) return "tracked is not a number";
    if (c.smoothed && !number(fields[*c.smoothed], report.pps_smoothed_ns))
        return "pps_offset_smoothed_ns is not a number";
    if (c.in_view && !number(fields[*c.in_view], report.in_view)) return "in_view is not a number";
    if (c.complete) {
        const std::string_view complete = fields[*c.complete];
        if (complete != "1" && complete != "0") return "complete is not 1 or 0";
        report.complete = complete == "1";
    } else {
        // Before the monitor marked its reports: a report with no lock state marked came from
        // a buffer that held no whole status screen (the one after start-up's clear command).
        report.complete = report.lock_code != 0;
    }
    return nullptr;
}

}  // namespace rivo::analysis
