// A large plain log read on several threads reads as it does in order: the same reports in
// the same order, the same counts, the same first unreadable row by line.
#include "programs/stats/parallel_log.hpp"

#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/utc_time.hpp"
#include "programs/stats/log_files.hpp"

namespace rivo::stats {
namespace {

namespace fs = std::filesystem;

const char* const kHeader =
    "host_time_utc,report,receiver_time,lock_code,lock_word,pps_offset_ns,"
    "pps_offset_smoothed_ns,efc,tracked,in_view,tracked_smoothed,in_view_smoothed,"
    "update_interval_s,complete";

std::string rows(int from, int to) {
    std::string text;
    for (int i = from; i < to; ++i) {
        char row[256];
        std::snprintf(row, sizeof row, "%s,%d,\"t\",4,\"LOCKED\",%d,0,19742,8,11,8,11,12,1\n",
                      utc_iso8601(1767225600 + 6.0 * i).c_str(), i + 1, i % 17 - 8);
        text += row;
    }
    return text;
}

struct Outcome {
    std::vector<std::pair<double, double>> reports;  // time, 1PPS offset
    long long unreadable = 0, read = 0, first_line = 0;
    std::string first_why;
    analysis::FileVerdict verdict;
};

// parallel: the window's bytes for each thread (0: read in order).
Outcome read(const std::string& path, const std::string& text, std::size_t parallel) {
    Outcome o;
    analysis::LogReader reader([&o](const analysis::LoggedReport& r) {
        o.reports.emplace_back(r.host_utc_s, r.pps_offset_ns);
    });
    reader.begin_file(path);
    if (parallel) {
        EXPECT_TRUE(read_log_in_parallel(path, reader, 4, 0, parallel));
    } else {
        reader.feed(text);
    }
    o.verdict = reader.end_file();
    o.unreadable = reader.unreadable_rows();
    o.read = reader.reports_read();
    if (reader.first_unreadable()) {
        o.first_line = reader.first_unreadable()->line;
        o.first_why = reader.first_unreadable()->why;
    }
    return o;
}

TEST(ParallelLog, ReadsAsInOrder) {
    const std::string path =
        (fs::temp_directory_path() / ("rivo-parallel-" + std::to_string(::getpid()) + ".csv"))
            .string();
    const std::string tail_header =
        "update_interval_s,host_time_utc,lock_code,pps_offset_ns,efc\n12,2026-02-01T00:00:00.000Z,"
        "4,99,1\n";
    const struct {
        const char* name;
        std::string text;
    } cases[] = {
        {"rows, one cut short, the last without a line end",
         std::string(kHeader) + "\n" + rows(0, 700) + "2026-01-01T01:10:00.000Z,701,\"t\"\n" +
             rows(701, 2000) + "2026-01-02T00:00:00.000Z,x\r\n" + rows(2001, 2500).substr(1)},
        {"a header row part of the way through",
         std::string(kHeader) + "\n" + rows(0, 1500) + tail_header + rows(1500, 1600)},
        {"no header row first", rows(0, 1000)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::ofstream(path, std::ios::binary) << c.text;
        const Outcome in_order = read(path, c.text, 0);
        // The whole file in one window; windows of a few rows each; windows shorter than a row.
        for (const std::size_t window : {kWindowBytes, std::size_t{700}, std::size_t{50}}) {
            SCOPED_TRACE(window);
            const Outcome parallel = read(path, c.text, window);
            EXPECT_EQ(parallel.reports, in_order.reports);
            EXPECT_EQ(parallel.read, in_order.read);
            EXPECT_EQ(parallel.unreadable, in_order.unreadable);
            EXPECT_EQ(parallel.first_line, in_order.first_line);
            EXPECT_EQ(parallel.first_why, in_order.first_why);
            EXPECT_EQ(parallel.verdict.is_log, in_order.verdict.is_log);
            EXPECT_EQ(parallel.verdict.reports, in_order.verdict.reports);
        }
    }
    // The first case has rows that cannot be read, the first on line 702.
    std::ofstream(path, std::ios::binary) << cases[0].text;
    EXPECT_EQ(read(path, cases[0].text, 700).first_line, 702);
    fs::remove(path);
}

// A report the sink will not take (past the readings limit) ends the read with what the sink
// threw, in whichever window it falls, while the threads read the next: no report after it is
// handed on, and no thread is left running.
TEST(ParallelLog, WhatTheSinkThrowsEndsTheRead) {
    const std::string path =
        (fs::temp_directory_path() / ("rivo-sink-" + std::to_string(::getpid()) + ".csv")).string();
    std::ofstream(path, std::ios::binary) << kHeader << "\n" << rows(0, 2000);
    struct Full {};
    for (const long long limit : {0, 1, 999, 1999}) {
        SCOPED_TRACE(limit);
        long long taken = 0;
        analysis::LogReader reader([&](const analysis::LoggedReport&) {
            if (taken == limit) throw Full{};
            ++taken;
        });
        reader.begin_file(path);
        EXPECT_THROW(read_log_in_parallel(path, reader, 4, 0, 700), Full);
        EXPECT_EQ(taken, limit);
    }
    fs::remove(path);
}

// A file whose first line is neither a header row nor a row is no log: nothing after that line
// is read, compressed (a small file may hold gigabytes) or plain.
TEST(ParallelLog, AFileRefusedAtItsFirstLineIsReadNoFurther) {
    const std::string base =
        (fs::temp_directory_path() / ("rivo-refused-" + std::to_string(::getpid()))).string();
    std::string junk = "\x01junk\n";
    for (int i = 0; i < 8 * 1024 * 1024; ++i) junk += "0\n";
    gzFile gz = gzopen((base + ".gz").c_str(), "wb");
    gzwrite(gz, junk.data(), static_cast<unsigned>(junk.size()));
    gzclose(gz);
    std::ofstream(base + ".csv", std::ios::binary) << junk;
    for (const std::string& path : {base + ".gz", base + ".csv"}) {
        SCOPED_TRACE(path);
        analysis::LogReader reader([](const analysis::LoggedReport&) {});
        std::vector<std::string> notes;
        std::size_t fed = 0;
        const std::string failure = read_logs({path}, reader, notes, 4);
        EXPECT_NE(failure.find("its first line is neither"), std::string::npos) << failure;
        EXPECT_EQ(reader.lines_read(), 1);
        if (path.ends_with(".gz")) {
            analysis::LogReader counting([](const analysis::LoggedReport&) {});
            counting.begin_file(path);
            read_file(
                path,
                [&](std::string_view bytes) {
                    fed += bytes.size();
                    counting.feed(bytes);
                },
                "a data log", [&] { return counting.refused(); });
            EXPECT_LE(fed, 256u * 1024);
        }
        fs::remove(path);
    }
}

}  // namespace
}  // namespace rivo::stats
