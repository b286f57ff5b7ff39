// rivo-stats itself, run as a user runs it: the published values through a data log, the
// command line, and hostile logs.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <zlib.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/deviations.hpp"
#include "analysis/total_deviation.hpp"
#include "base/utc_time.hpp"
#include "tests/analysis/reference_data.hpp"

namespace rivo::analysis {
namespace {

namespace fs = std::filesystem;
using testing::same_to_six_digits;

const std::string kProgram = std::string(RIVO_BINARY_DIR) + "/programs/stats/rivo-stats";
const std::string kHeader =
    "host_time_utc,report,receiver_time,lock_code,lock_word,pps_offset_ns,"
    "pps_offset_smoothed_ns,efc,tracked,in_view,tracked_smoothed,in_view_smoothed,"
    "update_interval_s,complete";

struct Outcome {
    int status = -1;
    std::string out, err;
};

class StatsProgram : public ::testing::Test {
  protected:
    void SetUp() override {
        folder_ = fs::temp_directory_path() /
                  ("rivo-stats-test-" + std::to_string(::getpid()) + "-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder_);
        fs::create_directories(folder_);
    }
    void TearDown() override { fs::remove_all(folder_); }

    std::string path(const std::string& name) const { return (folder_ / name).string(); }

    std::string write(const std::string& name, const std::string& text) const {
        std::ofstream(path(name), std::ios::binary) << text;
        return path(name);
    }

    std::string write_gzip(const std::string& name, const std::string& text) const {
        gzFile file = gzopen(path(name).c_str(), "wb");
        gzwrite(file, text.data(), static_cast<unsigned>(text.size()));
        gzclose(file);
        return path(name);
    }

    Outcome run(const std::string& arguments) const {
        return run_command(kProgram + " " + arguments);
    }

    Outcome run_command(const std::string& shell_command) const {
        const std::string err = path("stderr.txt");
        const std::string command = "(" + shell_command + ") 2>" + err;
        Outcome outcome;
        FILE* pipe = popen(command.c_str(), "r");
        char buffer[65536];
        std::size_t got;
        while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
            outcome.out.append(buffer, got);
        const int status = pclose(pipe);
        outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        std::ifstream in(err);
        std::ostringstream text;
        text << in.rdbuf();
        outcome.err = text.str();
        return outcome;
    }

    // The program under a limit on its address space (KB).
    Outcome run_limited(long kilobytes, const std::string& arguments) const {
        return run_command("ulimit -v " + std::to_string(kilobytes) + "; exec " + kProgram + " " +
                           arguments);
    }

    fs::path folder_;
};

// A data log of locked, complete reports every 6 s (update interval 12) whose 1PPS column
// carries the phase, in nanoseconds.
std::string phase_log(const std::vector<double>& phase, std::size_t from = 0,
                      std::size_t to = std::string::npos) {
    std::string log = kHeader + "\n";
    to = std::min(to, phase.size());
    for (std::size_t i = from; i < to; ++i) {
        const std::string time = utc_iso8601(1767225600 + 6.0 * static_cast<double>(i));
        char row[256];
        std::snprintf(row, sizeof row, "%s,%zu,\"t\",4,\"LOCKED\",%.17g,0,19742,8,11,8,11,12,1\n",
                      time.c_str(), i + 1, phase[i]);
        log += row;
    }
    return log;
}

struct CsvRow {
    double tau_s, adev, mdev, tdev, hdev;
};

std::vector<CsvRow> deviation_rows(const std::string& csv) {
    std::vector<CsvRow> rows;
    std::istringstream lines(csv);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.empty() || line[0] == '#' || line.rfind("tau_s", 0) == 0) continue;
        std::vector<std::string> f;
        std::istringstream fields(line);
        std::string field;
        while (std::getline(fields, field, ',')) f.push_back(field);
        rows.push_back(
            {std::stod(f[0]), std::stod(f[3]), std::stod(f[6]), std::stod(f[9]), std::stod(f[12])});
    }
    return rows;
}

// SP 1065's published figures (see published_values_test.cpp), through a data log: at
// tau0 = 6 s with the phase in nanoseconds the fractional-frequency deviations are the
// published ones times 1e-9 / 6, the time deviation the published one times 1e-9.
TEST_F(StatsProgram, ReproducesThePublishedValuesFromADataLog) {
    const std::string log = write("ten.csv", phase_log(testing::kNistPhaseSet));
    const Outcome o = run("--csv deviations " + log);
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.out.rfind("tau_s,m,adev_terms,", 0), 0u) << o.out;  // the header, and no comment
    const std::vector<CsvRow> rows = deviation_rows(o.out);
    ASSERT_EQ(rows.size(), 2u);
    const double f = 1e-9 / 6;
    const double published[2][4] = {{91.22945, 91.22945, 52.67135, 70.80607},
                                    {85.95287, 74.78849, 86.35831, 85.61487}};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(rows[i].tau_s, 6.0 * (i + 1));
        EXPECT_TRUE(same_to_six_digits(rows[i].adev, published[i][0] * f)) << rows[i].adev;
        EXPECT_TRUE(same_to_six_digits(rows[i].mdev, published[i][1] * f)) << rows[i].mdev;
        EXPECT_TRUE(same_to_six_digits(rows[i].tdev, published[i][2] * 1e-9)) << rows[i].tdev;
        EXPECT_TRUE(same_to_six_digits(rows[i].hdev, published[i][3] * f)) << rows[i].hdev;
    }
}

TEST_F(StatsProgram, ReproducesThePublishedValuesFromRotatedLogsOneOfThemCompressed) {
    const std::vector<double> phase = testing::nist_frequency_set_as_phase();
    const std::string older = write_gzip("rivo.csv.1.gz", phase_log(phase, 0, 400));
    const std::string newer = write("rivo.csv", phase_log(phase, 400));
    const Outcome o = run("--csv deviations --taus 1,10,100 " + older + " " + newer);
    ASSERT_EQ(o.status, 0) << o.err;
    const std::vector<CsvRow> rows = deviation_rows(o.out);
    ASSERT_EQ(rows.size(), 3u);
    const double published[] = {2.922319e-01, 9.159953e-02, 3.241343e-02};
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(same_to_six_digits(rows[i].adev, published[i] * 1e-9 / 6))
            << rows[i].tau_s << ": " << rows[i].adev;
    }
    EXPECT_EQ(rows[2].tau_s, 600);
}

TEST_F(StatsProgram, CommandLineAsUsersExpectIt) {
    const Outcome help = run("--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("--taus"), std::string::npos);
    EXPECT_EQ(run("--version").out.rfind("rivo-stats ", 0), 0u);
    const std::string log = write("a.csv", phase_log(testing::kNistPhaseSet));
    for (const std::string& bad : std::vector<std::string>{
             "--bogus " + log, "", "--json --csv deviations " + log, "--csv " + log,
             "--taus 1,x " + log, "--taus 0 " + log, "--run 0 " + log, "--from yesterday " + log,
             "--from 2026-02-01 --to 2026-01-01 " + log}) {
        const Outcome o = run(bad);
        EXPECT_EQ(o.status, 2) << bad;
        EXPECT_TRUE(o.out.empty()) << bad;
        // The GNU form: what is wrong, then where to look.
        EXPECT_EQ(o.err.rfind("rivo-stats: ", 0), 0u) << bad << ": " << o.err;
        EXPECT_NE(o.err.find("\nTry 'rivo-stats --help' for more information.\n"),
                  std::string::npos)
            << bad << ": " << o.err;
        EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 2) << bad << ": " << o.err;
    }
    // At most 100 different multiples; the same one again is no other.
    std::string many = "1";
    for (int m = 2; m <= 20000; ++m) many += "," + std::to_string(m);
    const Outcome too_many = run("--taus " + many + " " + log);
    EXPECT_EQ(too_many.status, 2);
    EXPECT_NE(too_many.err.find("--taus takes at most 100 different multiples"), std::string::npos)
        << too_many.err;
    std::string repeated = "1";
    for (int i = 0; i < 500; ++i) repeated += ",2";
    EXPECT_EQ(run("--taus " + repeated + " " + log).status, 0);
    // Multiples too long for the run are named whole, in the narrow and the wide tables.
    std::string long_ones = "1";
    for (int m = 1000000; m < 1000099; ++m) long_ones += "," + std::to_string(m);
    for (const char* layout : {"", "--wide "}) {
        const Outcome o = run(std::string(layout) + "--taus " + long_ones + " " + log);
        EXPECT_EQ(o.status, 0) << layout << o.err;
        const std::size_t first = o.out.find("1000000");
        ASSERT_NE(first, std::string::npos) << layout;
        EXPECT_NE(o.out.find("1000098\n", first), std::string::npos) << layout << o.out;
    }
    const Outcome missing_run = run("--run 9 " + log);
    EXPECT_EQ(missing_run.status, 1);
    EXPECT_NE(missing_run.err.find("there is no run 9"), std::string::npos);
}

TEST_F(StatsProgram, FromAndToLeaveOutReportsByHostTime) {
    const std::string log = write("a.csv", phase_log(testing::nist_frequency_set_as_phase()));
    // Reports every 6 s from midnight: 00:01:00 to 00:02:00 holds 11 of them.
    const Outcome o = run("--json --from 2026-01-01T00:01Z --to 2026-01-01T01:02+01:00 " + log);
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_NE(o.out.find("\"reports\":11,\"incomplete_reports\""), std::string::npos) << o.out;
    const Outcome none = run("--from 2027-01-01 " + log);
    EXPECT_EQ(none.status, 1);
    EXPECT_NE(none.err.find("no reports between --from and --to"), std::string::npos);
}

TEST_F(StatsProgram, ARunTooShortForAnyTauSaysSo) {
    const std::string log = write("a.csv", phase_log({1, 2, 3, 4}));
    const Outcome o = run(log);
    EXPECT_EQ(o.status, 0);
    EXPECT_NE(o.out.find("too short for any tau: 4 reports"), std::string::npos) << o.out;
}

// A file that is not a log or cannot be read: one line naming it, status 1, nothing printed.
TEST_F(StatsProgram, FilesThatCannotBeUsedStopItBeforeAnyOutput) {
    const std::string good = write("good.csv", phase_log(testing::kNistPhaseSet));
    std::string gzip_bytes;
    {
        write_gzip("whole.gz", phase_log(testing::nist_frequency_set_as_phase()));
        std::ifstream in(path("whole.gz"), std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        gzip_bytes = text.str();
    }
    const struct {
        const char* what;
        std::string file;
        const char* says;
    } cases[] = {
        {"not a log", write("other.csv", "a,b,c\n1,2,3\n"), "not a rivo data log"},
        {"binary", write("junk.bin", std::string("\x1f\x00\xff\xfe\x01\x02junk", 10)),
         "not a rivo data log"},
        {"missing", path("nowhere.csv"), "cannot be read: No such file or directory"},
        {"a folder", folder_.string(), "cannot be read: it is a folder"},
        {"a device", "/dev/zero", "cannot be read: it is a device, not a data log"},
        {"gzip cut short", write("cut.csv.gz", gzip_bytes.substr(0, gzip_bytes.size() / 2)),
         "cut short"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Outcome o = run(good + " " + c.file);
        EXPECT_EQ(o.status, 1);
        EXPECT_TRUE(o.out.empty());
        EXPECT_NE(o.err.find(c.file + ": "), std::string::npos) << o.err;
        EXPECT_NE(o.err.find(c.says), std::string::npos) << o.err;
        EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 1) << o.err;
    }
    const Outcome empty = run(write("empty.csv", ""));
    EXPECT_EQ(empty.status, 1);
    EXPECT_NE(empty.err.find("empty.csv: empty"), std::string::npos) << empty.err;
    EXPECT_NE(empty.err.find("no reports"), std::string::npos) << empty.err;
    // An empty file beside a log (one just rotated) is only noted.
    EXPECT_EQ(run(good + " " + path("empty.csv")).status, 0);
    // A counter file is called what it is.
    const Outcome device = run("--phase /dev/zero --tau0 1");
    EXPECT_EQ(device.status, 1);
    EXPECT_NE(device.err.find("/dev/zero: cannot be read: it is a device, not a counter file"),
              std::string::npos)
        << device.err;
}

// A log cut to nothing under the monitor (copytruncate) goes on without its header: read, with
// a note naming it. A row dated later than now is set aside and counted.
TEST_F(StatsProgram, ALogWithoutItsHeaderIsReadWithANoteAndFutureRowsAreSetAside) {
    std::string log = phase_log(testing::kNistPhaseSet);
    log = log.substr(log.find('\n') + 1);
    log += "2058-01-01T00:00:00.000Z,99,\"t\",4,\"LOCKED\",1,0,19742,8,11,8,11,12,1\n";
    const std::string file = write("cut.csv", log);
    const Outcome o = run("--json " + file);
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_NE(o.err.find(file + ": no header row"), std::string::npos) << o.err;
    EXPECT_NE(o.err.find("1 row is dated later than now and set aside"), std::string::npos)
        << o.err;
    EXPECT_NE(o.out.find("\"reports\":" + std::to_string(testing::kNistPhaseSet.size())),
              std::string::npos);
}

// One unreadable line is told in the singular, several in the plural.
TEST_F(StatsProgram, TheUnreadableCountIsToldInGoodGrammar) {
    std::string log = phase_log(testing::kNistPhaseSet);
    log += "2026-01-01T01:00:00.000Z,12,\"t\",4,\"LOCK";  // one row cut at the very end
    const Outcome row = run(write("rivo.csv", log));
    EXPECT_NE(row.err.find("1 row could not be read and was skipped; the first: "),
              std::string::npos)
        << row.err;
    const struct {
        const char* readings;
        const char* says;
    } cases[] = {
        {"1\n2\nx\n4\n5\n6\n", "1 line could not be read and was taken as a missing reading;"},
        {"1\n2\nx\ny\n5\n6\n", "2 lines could not be read and were taken as missing readings;"},
    };
    for (const auto& c : cases) {
        const Outcome o = run("--phase " + write("ti.txt", c.readings) + " --tau0 1");
        EXPECT_EQ(o.status, 0) << o.err;
        EXPECT_NE(o.err.find(c.says), std::string::npos) << o.err;
    }
}

// Rows that cannot be read are skipped and counted, and the first one is named, at the end.
TEST_F(StatsProgram, UnreadableRowsAreSkippedCountedAndTheFirstNamed) {
    std::string log = phase_log(testing::kNistPhaseSet);
    const std::size_t third_row = log.find('\n', log.find('\n', log.find('\n') + 1) + 1) + 1;
    log.insert(third_row, "2026-01-01T00:00:13.000Z,3,\"t\",4,\"LOC\n");  // cut by a full disk
    log += std::string("\x00\x01\xfe\xff binary junk\n", 18);
    log += std::string(100 * 1000 * 1000, 'x') + "\n";    // a 100 MB line
    log += "2026-01-01T01:00:00.000Z,12,\"t\",4,\"LOCK";  // cut at the very end
    const Outcome o = run(write("rivo.csv", log));
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_NE(o.err.find("4 rows could not be read and were skipped; the first: " +
                         path("rivo.csv") + " line 4: "),
              std::string::npos)
        << o.err;
    // Still the published values: the bad rows took nothing away.
    EXPECT_NE(o.out.find("10 reports read"), std::string::npos) << o.out;
}

std::string lock_log(const std::string& codes);

// A log large enough to be read a window at a time on threads gives, to the last digit, what
// the same bytes read in order from standard input give.
TEST_F(StatsProgram, ALargeLogReadInWindowsGivesWhatReadingInOrderGives) {
    std::vector<double> phase(120000);
    double walk = 0;
    for (std::size_t i = 0; i < phase.size(); ++i) {
        walk += static_cast<double>((i * 7919) % 13) - 6;
        phase[i] = walk + static_cast<double>((i * 104729) % 7);
    }
    std::string text = phase_log(phase);
    // A day of holdover part of the way through: more than one run.
    for (std::size_t at = 0, row = 0; (at = text.find(",4,\"LOCKED\",", at)) != std::string::npos;
         ++at, ++row) {
        if (row >= 50000 && row < 50300) text.replace(at, 12, ",2,\"HOLDOV\",");
    }
    const std::string log = write("rivo.csv", text);
    ASSERT_GT(fs::file_size(log), 8u * 1024 * 1024);
    const Outcome windowed = run("--json " + log);
    const Outcome in_order = run("--json - < " + log);
    ASSERT_EQ(windowed.status, 0) << windowed.err;
    EXPECT_EQ(windowed.out, in_order.out);
    EXPECT_NE(windowed.out.find("\"runs\":[{"), std::string::npos);
}

// What is odd in the input is said: stamps that go back (logs given out of order), a counter
// whose readings lie outside the log beside it, a --tau0 beyond its range.
TEST_F(StatsProgram, WhatIsOddInTheInputIsSaid) {
    const std::string later = write("later.csv", phase_log(testing::kNistPhaseSet, 5));
    const std::string earlier = write("earlier.csv", phase_log(testing::kNistPhaseSet, 0, 5));
    const Outcome in_order = run(earlier + " " + later);
    EXPECT_EQ(in_order.status, 0) << in_order.err;
    EXPECT_EQ(in_order.err.find("stamped"), std::string::npos) << in_order.err;
    const Outcome swapped = run(later + " " + earlier);
    EXPECT_EQ(swapped.status, 0) << swapped.err;
    EXPECT_NE(swapped.err.find("1 reading is stamped no later than the one before; each starts "
                               "a run"),
              std::string::npos)
        << swapped.err;

    std::string readings;
    for (int t = 0; t < 100; ++t) readings += std::to_string(1735689600 + t) + " 1.5\n";  // 2025
    const Outcome apart = run("--phase " + write("ti.txt", readings) + " --tau0 1 --with-log " +
                              write("rivo.csv", lock_log(std::string(50, '4'))));
    EXPECT_EQ(apart.status, 0) << apart.err;
    EXPECT_NE(apart.err.find("(2025-01-01T00:00:00.000Z to 2025-01-01T00:01:39.000Z) and the "
                             "log's reports (2026-01-01T00:00:00.000Z to "
                             "2026-01-01T00:04:54.000Z) do not overlap"),
              std::string::npos)
        << apart.err;

    for (const char* tau0 : {"1e300", "0", "-1", "1e-400x"}) {
        const Outcome o = run(std::string("--phase x --tau0 ") + tau0);
        EXPECT_EQ(o.status, 2);
        EXPECT_NE(o.err.find("more than 0 and at most 1e9"), std::string::npos) << o.err;
    }
}

// An input past the readings limit, or one that needs more memory than there is, ends with a
// message and status 1, never an abort; a compressed file that is no log is refused at its
// first line.
TEST_F(StatsProgram, InputPastItsLimitsEndsWithAMessage) {
    const std::string log = write("rivo.csv", phase_log(testing::kNistPhaseSet));
    const std::size_t rows = testing::kNistPhaseSet.size();
    std::string readings;
    for (std::size_t i = 0; i < rows; ++i) readings += "1e-9\n";
    const std::string counter = write("ti.txt", readings);
    const struct {
        std::string arguments;
        std::string file;
    } cases[] = {{log, log}, {"--phase " + counter + " --tau0 1", counter}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments);
        EXPECT_EQ(run("--max-readings " + std::to_string(rows) + " " + c.arguments).status, 0);
        const Outcome o = run("--max-readings " + std::to_string(rows - 1) + " " + c.arguments);
        EXPECT_EQ(o.status, 1);
        EXPECT_TRUE(o.out.empty());
        EXPECT_NE(o.err.find(c.file + ": more than " + std::to_string(rows - 1) +
                             " readings, the limit --max-readings gives"),
                  std::string::npos)
            << o.err;
    }
    EXPECT_EQ(run("--max-readings 0 " + log).status, 2);

    // No header, no row: refused from the first line, whatever follows (here a log), or
    // however long that line (here a megabyte of zeros, no line end).
    const std::string junk_files[] = {
        write_gzip("junk.csv.gz", "\x01\x02junk\n" + phase_log({1, 2, 3})),
        write_gzip("zeros.csv.gz", std::string(1 << 20, '\0'))};
    for (const std::string& file : junk_files) {
        const Outcome junk = run(file);
        EXPECT_EQ(junk.status, 1);
        EXPECT_NE(junk.err.find(file + ": not a rivo data log: its first line is neither"),
                  std::string::npos)
            << junk.err;
    }

#if !defined(__SANITIZE_ADDRESS__)
    // A compressed log of one row repeated (every reading a run of its own) beside an address
    // space too small for it: said as out of memory, status 1.
    const std::string row = phase_log({1}).substr(kHeader.size() + 1);
    std::string rows_text;
    for (int i = 0; i < 20000; ++i) rows_text += row;
    gzFile file = gzopen(path("same.csv.gz").c_str(), "wb");
    gzwrite(file, (kHeader + "\n").data(), static_cast<unsigned>(kHeader.size() + 1));
    for (int i = 0; i < 100; ++i)
        gzwrite(file, rows_text.data(), static_cast<unsigned>(rows_text.size()));
    gzclose(file);
    const Outcome o = run_limited(200 * 1024, "--max-readings 100000000 " + path("same.csv.gz"));
    EXPECT_EQ(o.status, 1);
    EXPECT_NE(o.err.find("rivo-stats: out of memory"), std::string::npos) << o.err;
#endif
}

std::size_t widest_line(const std::string& text) {
    std::size_t widest = 0;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) widest = std::max(widest, line.size());
    return widest;
}

// Reports every 6 s with the lock codes given, one digit each, the 1PPS offset their index.
std::string lock_log(const std::string& codes) {
    std::string log = kHeader + "\n";
    for (std::size_t i = 0; i < codes.size(); ++i) {
        const std::string time = utc_iso8601(1767225600 + 6.0 * static_cast<double>(i));
        char row[256];
        std::snprintf(row, sizeof row, "%s,%zu,\"t\",%c,\"W\",%zu,0,19742,8,11,8,11,12,1\n",
                      time.c_str(), i + 1, codes[i], i);
        log += row;
    }
    return log;
}

// What each figure covers is said: a run's span (not reports times tau0), every deviation's
// own terms, how much of the half hour after relock the reports cover, an assumed noise in
// the CSV too, and an episode the range begins in.
TEST_F(StatsProgram, TheLabelsSayWhatEachFigureCovers) {
    const std::string log = write("rivo.csv", lock_log("2223444444444"));
    const Outcome table = run(log);
    ASSERT_EQ(table.status, 0) << table.err;
    for (const char* part :
         {"reports  interval  span\n  *1   2026-01-01 00:00:24  2026-01-01 00:01:12         9  "
          "    12 s  48 s\n",
          "ADEV: 68 % interval, terms", "TOTDEV: 68 % interval, terms", "MTIE_s",
          "<= 2026-01-01 00:00:00  2026-01-01 00:00:24", "HOLD > RECOVER\n",
          "  1          19742         19742               4              12  48 s\n"}) {
        EXPECT_NE(table.out.find(part), std::string::npos) << part << "\n" << table.out;
    }
    const Outcome wide = run("--wide " + log);
    for (const char* part :
         {"reports   interval  span\n  *1   2026-01-01T00:00:24.000Z  2026-01-01T00:01:12.000Z "
          " "
          "       9       12 s  48 s\n",
          "ADEV [68 % low, high] [95 % low, high] terms", "TOTDEV [68 %, 95 %] terms", "MTIE_s",
          "<= 2026-01-01T00:00:00.000Z  2026-01-01T00:00:24.000Z", "12 in 48 s"}) {
        EXPECT_NE(wide.out.find(part), std::string::npos) << part << "\n" << wide.out;
    }
    const Outcome json = run("--json " + log);
    for (const char* part : {"\"span_s\":48}", "\"after_window_s\":48,\"began_before\":true}",
                             "\"totdev_n\":7", "\"mtie_s\":"}) {
        EXPECT_NE(json.out.find(part), std::string::npos) << part << "\n" << json.out;
    }
    const Outcome csv = run("--csv deviations " + log);
    EXPECT_EQ(csv.out.rfind("tau_s,m,adev_terms,", 0), 0u) << csv.out;
    EXPECT_NE(csv.out.find(",white FM,assumed,"), std::string::npos) << csv.out;
}

// The number after the first `key` that follows `from` in a JSON text.
double json_number_after(const std::string& json, const std::string& from, const std::string& key) {
    const std::size_t at = json.find(from);
    if (at == std::string::npos) return NAN;
    const std::size_t value = json.find("\"" + key + "\":", at);
    if (value == std::string::npos) return NAN;
    return std::strtod(json.c_str() + value + key.size() + 3, nullptr);
}

// A counter's phase every second beside a log that holds over from 240 s to 480 s, with one
// reading missing at 100 s: the gap splits the first locked stretch, the log's stretches
// split the rest, and the locked and holdover stretches' deviations come apart, each that of
// its own readings.
TEST_F(StatsProgram, ACountersPhaseBesideTheReceiversLog) {
    std::string codes;
    for (int i = 0; i < 120; ++i) codes += i >= 40 && i < 80 ? '2' : '4';
    const std::string log = write("rivo.csv", lock_log(codes));
    std::string readings = "# time stamp, time interval in ns\n";
    std::vector<double> holdover_s;
    for (int t = 0; t < 720; ++t) {
        const double ns = t >= 240 && t < 480 ? 0.01 * (t - 240) * (t - 240) + (t % 3)
                                              : static_cast<double>((t * 7919) % 13 - 6);
        if (t >= 240 && t < 480) holdover_s.push_back(ns * 1e-9);
        readings +=
            utc_iso8601(1767225600 + t) + (t == 100 ? " nan\n" : " " + std::to_string(ns) + "\n");
    }
    const std::string counter = write_gzip("ti.txt.gz", readings);
    const Outcome o = run("--json --phase " + counter + " --tau0 1 --units ns --with-log " + log);
    ASSERT_EQ(o.status, 0) << o.err;
    for (const char* part :
         {"\"source\":\"phase\"",
          "\"reports\":100,\"update_interval_s\":null,\"span_s\":99,"
          "\"stretch\":\"locked\"}",
          "\"reports\":134,", "\"reports\":5,", "\"reports\":240,", "\"reports\":235,",
          "\"missing_readings\":1", "\"stretches\":[{\"stretch\":\"locked\",\"run\":5,",
          "{\"stretch\":\"holdover\",\"run\":4,",
          "\"holdovers\":[{\"start\":\"2026-01-01T00:04:00"}) {
        EXPECT_NE(o.out.find(part), std::string::npos) << part << "\n" << o.out;
    }
    const PhaseSeries series(holdover_s, 1.0);
    EXPECT_TRUE(same_to_six_digits(json_number_after(o.out, "{\"stretch\":\"holdover\"", "adev"),
                                   series.adev(1).value));
    EXPECT_TRUE(same_to_six_digits(json_number_after(o.out, "{\"stretch\":\"holdover\"", "totdev"),
                                   total_deviation(holdover_s, 1.0, 1).value));
    // The locked stretch is another run and another figure.
    EXPECT_GT(json_number_after(o.out, "{\"stretch\":\"locked\"", "adev"),
              2 * series.adev(1).value);

    // The CSV tells the rows of each stretch apart; --from and --to cut the readings too.
    const Outcome csv =
        run("--csv deviations --phase " + counter + " --tau0 1 --units ns --with-log " + log);
    EXPECT_NE(csv.out.find(",4,holdover,"), std::string::npos) << csv.out;
    EXPECT_NE(csv.out.find(",5,locked,"), std::string::npos) << csv.out;
    // The tables, with the receiver's column and the stretches' own, fit 100 columns.
    const Outcome table = run("--phase " + counter + " --tau0 1 --units ns --with-log " + log);
    ASSERT_EQ(table.status, 0) << table.err;
    EXPECT_NE(table.out.find("Deviations while the receiver was in holdover"), std::string::npos);
    EXPECT_LE(widest_line(table.out), 100u) << table.out;
    const Outcome cut = run("--json --phase " + counter +
                            " --tau0 1 --units ns --from 2026-01-01T00:05:00Z --to "
                            "2026-01-01T00:06:39Z");
    EXPECT_NE(cut.out.find("\"runs\":[{\"start\":\"2026-01-01T00:05:00.000Z\",\"end\":"
                           "\"2026-01-01T00:06:39.000Z\",\"reports\":100,"),
              std::string::npos)
        << cut.out;

    // Counter data is read with --tau0 and without operands; its lines need stamps for a log.
    EXPECT_EQ(run("--phase " + counter).status, 2);
    EXPECT_EQ(run("--phase " + counter + " --tau0 1 " + log).status, 2);
    EXPECT_EQ(run("--frequency " + counter + " --tau0 1 --units ns").status, 2);
    const Outcome unstamped =
        run("--phase " + write("bare.txt", "1\n2\n3\n") + " --tau0 1 --with-log " + log);
    EXPECT_EQ(unstamped.status, 1);
    EXPECT_NE(unstamped.err.find("no time stamps"), std::string::npos) << unstamped.err;
}

// The plots: a PNG or an SVG by the name's end, each a whole file of the page's size; a name
// that is neither is a usage error, and a file that cannot be written ends the run before
// any table is printed.
TEST_F(StatsProgram, DrawsBothPlotsAsPngOrSvg) {
    const std::string session = std::string(RIVO_SOURCE_DIR) + "/tests/sessions/holdover.csv";
    const Outcome o =
        run("--plot " + path("sigma.png") + " --plot-phase " + path("phase.SVG") + " " + session);
    ASSERT_EQ(o.status, 0) << o.err;
    std::ifstream png(path("sigma.png"), std::ios::binary);
    std::string head(24, '\0');
    png.read(head.data(), 24);
    EXPECT_EQ(head.substr(0, 8), "\x89PNG\r\n\x1a\n");
    const auto big_endian = [&](std::size_t at) {
        return (static_cast<unsigned char>(head[at]) << 24) |
               (static_cast<unsigned char>(head[at + 1]) << 16) |
               (static_cast<unsigned char>(head[at + 2]) << 8) |
               static_cast<unsigned char>(head[at + 3]);
    };
    EXPECT_EQ(big_endian(16), 960u);  // width, then height, from the header chunk
    EXPECT_EQ(big_endian(20), 640u);
    std::ifstream svg(path("phase.SVG"));
    std::ostringstream text;
    text << svg.rdbuf();
    EXPECT_NE(text.str().find("<svg"), std::string::npos);
    EXPECT_NE(text.str().rfind("</svg>"), std::string::npos);  // finished, not cut off

    EXPECT_EQ(run("--plot sigma.pdf " + session).status, 2);
    const Outcome unwritable = run("--plot " + path("no/such/folder/sigma.png") + " " + session);
    EXPECT_EQ(unwritable.status, 1);
    EXPECT_TRUE(unwritable.out.empty()) << unwritable.out;
    EXPECT_NE(unwritable.err.find("the plot cannot be written"), std::string::npos)
        << unwritable.err;
}

// The recorded holdover session's data log: the start-up report marked incomplete and in no
// figure, a run of nine locked reports, then a holdover still going when the record ends.
TEST_F(StatsProgram, TheRecordedHoldoverSessionsLog) {
    const Outcome o =
        run("--json " + std::string(RIVO_SOURCE_DIR) + "/tests/sessions/holdover.csv");
    ASSERT_EQ(o.status, 0) << o.err;
    for (const char* part :
         {"\"runs\":[{\"start\":\"2026-01-01T09:58:10.036Z\",\"end\":\"2026-01-01T09:58:58."
          "036Z\","
          "\"reports\":9,",
          "\"run\":1,\"deviations\":[{\"tau_s\":6,\"m\":1,\"n\":7,",
          "{\"tau_s\":12,\"m\":2,\"n\":5,",
          "\"holdovers\":[{\"start\":\"2026-01-01T09:59:04.036Z\",\"end\":\"2026-01-01T10:00:"
          "28."
          "036Z\","
          "\"duration_s\":84,\"open\":true,\"states\":[\"HOLD\"],\"efc_entry\":19745,"
          "\"efc_exit\":19740,\"pps_after_ns\":null,",
          "\"lock\":{\"locked_fraction\":0.375,\"losses\":1,\"longest_lock_s\":54,"
          "\"seconds_by_state\":{\"locked\":54,\"recover\":0,\"hold\":90,\"power_up\":0,"
          "\"wait\":"
          "0}",
          "\"reports\":25,\"incomplete_reports\":1,\"unreadable_rows\":0,"}) {
        EXPECT_NE(o.out.find(part), std::string::npos) << part << "\n" << o.out;
    }
    const Outcome table = run(std::string(RIVO_SOURCE_DIR) + "/tests/sessions/holdover.csv");
    EXPECT_NE(table.out.find("1 min 24 s so far       HOLD"), std::string::npos) << table.out;
    EXPECT_LE(widest_line(table.out), 100u) << table.out;
    // A holdover that went back and forth many times keeps within the width too.
    std::string codes = "44";
    for (int i = 0; i < 8; ++i) codes += "23";
    const Outcome winding = run(write("winding.csv", lock_log(codes + "444")));
    EXPECT_LE(widest_line(winding.out), 100u) << winding.out;
    EXPECT_NE(winding.out.find("HOLD > RECOVER > HOLD >\n            "), std::string::npos)
        << winding.out;
    EXPECT_NE(table.out.find("WFM?"), std::string::npos);
    EXPECT_NE(table.out.find("WFM white FM"), std::string::npos);  // the codes' key
    // --wide: a tau's figures on one line, the 95 % intervals beside the 68 % ones.
    const Outcome wide =
        run("--wide " + std::string(RIVO_SOURCE_DIR) + "/tests/sessions/holdover.csv");
    EXPECT_NE(wide.out.find("1 min 24 s so far   HOLD"), std::string::npos) << wide.out;
    EXPECT_NE(wide.out.find("with 68 % and 95 % intervals"), std::string::npos) << wide.out;
    EXPECT_GT(widest_line(wide.out), 100u);
}

}  // namespace
}  // namespace rivo::analysis
