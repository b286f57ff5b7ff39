#include "analysis/log_reader.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace rivo::analysis {
namespace {

const std::string kHeader =
    "host_time_utc,report,receiver_time,lock_code,lock_word,pps_offset_ns,"
    "pps_offset_smoothed_ns,efc,tracked,in_view,tracked_smoothed,in_view_smoothed,"
    "update_interval_s,complete";
const std::string kRow =
    "2026-01-01T09:58:10.036Z,2,\"2026-01-01 10:12:06 UTC \",4,\"LOCKED\",-3.5,0,19742,8,11,"
    "2.66666675,3.66666675,12,1";

struct Read {
    std::vector<LoggedReport> reports;
    std::vector<FileVerdict> verdicts;
    long long unreadable = 0;
    std::optional<UnreadableRow> first;
};

// Each file fed in chunks of `chunk` bytes.
Read read_files(const std::vector<std::string>& files, std::size_t chunk = 7) {
    Read read;
    LogReader reader([&](const LoggedReport& r) { read.reports.push_back(r); });
    for (std::size_t f = 0; f < files.size(); ++f) {
        reader.begin_file("log" + std::to_string(f + 1));
        for (std::size_t at = 0; at < files[f].size(); at += chunk)
            reader.feed(std::string_view(files[f]).substr(at, chunk));
        read.verdicts.push_back(reader.end_file());
    }
    read.unreadable = reader.unreadable_rows();
    read.first = reader.first_unreadable();
    return read;
}

TEST(LogReader, ReadsTheLogsRowsByColumnName) {
    const Read read = read_files({kHeader + "\n" + kRow + "\n"});
    ASSERT_EQ(read.reports.size(), 1u);
    const LoggedReport& r = read.reports[0];
    EXPECT_DOUBLE_EQ(r.host_utc_s, 1767261490.036);
    EXPECT_EQ(r.lock_code, 4);
    EXPECT_EQ(r.pps_offset_ns, -3.5);
    EXPECT_EQ(r.efc, 19742);
    EXPECT_EQ(r.tracked, 8);
    EXPECT_EQ(r.update_interval_s, 12);
    EXPECT_TRUE(r.complete);
    EXPECT_TRUE(read.verdicts[0].is_log);
    EXPECT_EQ(read.unreadable, 0);
}

TEST(LogReader, ColumnsInAnotherOrderOrMoreOfThemRead) {
    const std::string header = "extra,update_interval_s,efc,pps_offset_ns,lock_code,host_time_utc";
    const std::string row = "\"x,y\",60,1.5,7,2,2026-01-01T00:00:00.000Z";
    const Read read = read_files({header + "\r\n" + row + "\r\n"});
    ASSERT_EQ(read.reports.size(), 1u);
    EXPECT_EQ(read.reports[0].update_interval_s, 60);
    EXPECT_EQ(read.reports[0].lock_code, 2);
    EXPECT_EQ(read.reports[0].pps_offset_ns, 7);
    EXPECT_TRUE(read.reports[0].complete);  // no column `complete`, and a state is marked
}

TEST(LogReader, WithoutTheCompleteColumnAReportWithNoStateMarkedIsIncomplete) {
    std::string header = kHeader.substr(0, kHeader.rfind(','));
    const std::string startup = "2026-01-01T09:58:04.036Z,1,\"\",0,\"WAIT\",0,0,0,0,0,0,0,12";
    const Read read = read_files({header + "\n" + startup + "\n"});
    ASSERT_EQ(read.reports.size(), 1u);
    EXPECT_FALSE(read.reports[0].complete);
}

TEST(LogReader, TheCompleteColumnIsTakenAsItStands) {
    std::string incomplete = kRow;
    incomplete.back() = '0';
    const Read read = read_files({kHeader + "\n" + incomplete + "\n"});
    ASSERT_EQ(read.reports.size(), 1u);
    EXPECT_FALSE(read.reports[0].complete);
}

TEST(LogReader, HeaderRowsInsideAFileChangeTheColumns) {
    const std::string other = "host_time_utc,lock_code,pps_offset_ns,efc,update_interval_s";
    const Read read = read_files(
        {kHeader + "\n" + kRow + "\n" + other + "\n2026-01-01T09:59:00.000Z,3,1,2,24\n"});
    ASSERT_EQ(read.reports.size(), 2u);
    EXPECT_EQ(read.reports[1].lock_code, 3);
    EXPECT_EQ(read.reports[1].update_interval_s, 24);
    EXPECT_EQ(read.unreadable, 0);
}

TEST(LogReader, BadRowsAreCountedAndTheFirstIsNamed) {
    struct Case {
        const char* what;
        std::string line;
    };
    const Case cases[] = {
        {"cut line", kRow.substr(0, 40)},
        {"cut in a quoted field", kRow.substr(0, 30)},
        {"binary junk", std::string("\x01\xff\x00\x7f,,\"", 8)},
        {"time", "2026-13-01T09:58:10.036Z" + kRow.substr(24)},
        {"lock code", kRow.substr(0, 53) + "7" + kRow.substr(54)},
        {"number", kRow.substr(0, 65) + "x" + kRow.substr(66)},
        {"too many fields", kRow + ",1"},
        {"interval", kRow.substr(0, kRow.size() - 4) + "0,1"},
        {"complete", kRow.substr(0, kRow.size() - 1) + "2"},
        {"overlong", std::string(LogReader::kLongestLine + 1, 'a')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Read read = read_files({kHeader + "\n" + kRow + "\n" + c.line + "\n" + kRow + "\n"});
        EXPECT_EQ(read.reports.size(), 2u);
        EXPECT_EQ(read.unreadable, 1);
        ASSERT_TRUE(read.first);
        EXPECT_EQ(read.first->file, "log1");
        EXPECT_EQ(read.first->line, 3);
        EXPECT_FALSE(read.first->why.empty());
    }
}

TEST(LogReader, ALastLineWithoutItsLineEndIsRead) {
    const Read read = read_files({kHeader + "\n" + kRow});
    EXPECT_EQ(read.reports.size(), 1u);
}

TEST(LogReader, AFileWithoutTheLogsHeaderIsNotALog) {
    const Read none = read_files({"a,b,c\n1,2,3\n"});
    EXPECT_FALSE(none.verdicts[0].is_log);
    EXPECT_TRUE(none.reports.empty());
    const Read wrong = read_files({"host_time_utc,x\n" + kRow + "\n"});
    EXPECT_FALSE(wrong.verdicts[0].is_log);
    const Read empty = read_files({""});
    EXPECT_TRUE(empty.verdicts[0].empty);
    EXPECT_FALSE(empty.verdicts[0].is_log);
}

TEST(LogReader, AFileCutOffItsHeaderReadsUnderTheColumnsOfTheFileBefore) {
    const Read read = read_files({kHeader + "\n" + kRow + "\n", kRow + "\n" + kRow + "\n"});
    EXPECT_TRUE(read.verdicts[1].is_log);
    EXPECT_EQ(read.reports.size(), 3u);
    EXPECT_FALSE(read.verdicts[1].headerless);
    // A first file has no columns to borrow: it reads under the columns written now when its
    // first line is a row of them, and says so; anything else is still no log.
    const Read alone = read_files({kRow + "\n" + kRow + "\n"});
    EXPECT_TRUE(alone.verdicts[0].is_log);
    EXPECT_TRUE(alone.verdicts[0].headerless);
    EXPECT_EQ(alone.reports.size(), 2u);
    // Refused at that first line: the rest is not read.
    const Read other = read_files({"1,2,3\n" + kRow + "\n"});
    EXPECT_FALSE(other.verdicts[0].is_log);
    EXPECT_EQ(other.unreadable, 1);
}

TEST(LogReader, AHugeLineIsSkippedWithoutBeingHeld) {
    Read read;
    LogReader reader([&](const LoggedReport& r) { read.reports.push_back(r); });
    reader.begin_file("big");
    reader.feed(kHeader + "\n");
    const std::string block(1 << 20, 'x');
    for (int i = 0; i < 8; ++i) reader.feed(block);
    reader.feed("\n" + kRow + "\n");
    EXPECT_TRUE(reader.end_file().is_log);
    EXPECT_EQ(read.reports.size(), 1u);
    EXPECT_EQ(reader.unreadable_rows(), 1);
    EXPECT_EQ(reader.first_unreadable()->line, 2);
}

TEST(LogReader, LinesFedOneAtATimeReadAsBytesDo) {
    Read read;
    LogReader reader([&](const LoggedReport& r) { read.reports.push_back(r); });
    reader.begin_file("lines");
    reader.feed_line(kHeader);
    reader.feed_line(kRow + "\r");
    EXPECT_TRUE(reader.end_file().is_log);
    EXPECT_EQ(read.reports.size(), 1u);
}

TEST(SplitCsvLine, KeepsQuotedCommasAndQuotesInOneField) {
    std::vector<std::string_view> fields;
    ASSERT_TRUE(split_csv_line("a,\"b,\"\"c\",,d", fields));
    EXPECT_EQ(fields, (std::vector<std::string_view>{"a", "\"b,\"\"c\"", "", "d"}));
    EXPECT_FALSE(split_csv_line("a,\"b", fields));
    EXPECT_FALSE(split_csv_line("a,\"b\"c", fields));
}

}  // namespace
}  // namespace rivo::analysis
