#include "analysis/counter_data.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace rivo::analysis {
namespace {

std::vector<std::vector<double>> phases_of(const CounterSeries& series) {
    std::vector<std::vector<double>> runs;
    for (const CounterRun& run : series.runs()) {
        const auto phase = series.phase_s(run);
        runs.emplace_back(phase.begin(), phase.end());
    }
    return runs;
}

// Whatever the chunks, a blank line, nan or a line that cannot be read is a missing reading
// and ends the run; comments are not readings at all.
TEST(CounterData, MissingReadingsSplitRunsWhateverTheChunks) {
    const std::string text =
        "# TI A->B\r\n1\n2\n\n3\nNaN\n4\n5\nbogus\n6\n7";  // no line end after the last
    for (const std::size_t chunk : {std::size_t{1}, std::size_t{4}, text.size()}) {
        CounterSeries series(CounterQuantity::phase, 1, 1);
        for (std::size_t at = 0; at < text.size(); at += chunk) series.feed(text.substr(at, chunk));
        series.end();
        SCOPED_TRACE(chunk);
        EXPECT_EQ(phases_of(series),
                  (std::vector<std::vector<double>>{{1, 2}, {3}, {4, 5}, {6, 7}}));
        EXPECT_EQ(series.readings(), 7);
        EXPECT_EQ(series.missing(), 3);
        EXPECT_EQ(series.unreadable(), 1);
        EXPECT_EQ(series.first_unreadable_line(), 9);
        EXPECT_FALSE(series.stamped());
    }
}

// Time stamps (ISO 8601 or seconds since 1970, then a space, tab, comma or semicolon): a
// step of more than 1.5 tau0 is a gap, as a stamp that goes back is.
TEST(CounterData, TimeStampsFindTheGapsNoLineShows) {
    CounterSeries series(CounterQuantity::phase, 2, 1);
    series.feed(
        "2026-01-01T00:00:00Z 0.5\n2026-01-01 00:00:02, 0.25\n1767225604;0.125\n"
        "1767225610\t1\n1767225612 2\n1767225611 3\nyesterday 4\n1767225613\n");
    series.end();
    EXPECT_EQ(phases_of(series),
              (std::vector<std::vector<double>>{{0.5, 0.25, 0.125}, {1, 2}, {3}}));
    EXPECT_TRUE(series.stamped());
    EXPECT_DOUBLE_EQ(series.runs()[0].start_s, 1767225600);
    EXPECT_DOUBLE_EQ(series.runs()[0].end_s, 1767225604);
    EXPECT_EQ(series.unreadable(), 2);  // a stamp that is none; a reading without its stamp
}

// Frequency readings are averages over tau0 between phase samples: k readings are k + 1
// phase samples from zero.
TEST(CounterData, FrequencyReadingsBecomePhase) {
    CounterSeries series(CounterQuantity::frequency, 10, 1);
    series.feed("1e-12\n2e-12\n\n-1e-12\n");
    series.end();
    const auto runs = phases_of(series);
    ASSERT_EQ(runs.size(), 2u);
    ASSERT_EQ(runs[0].size(), 3u);
    EXPECT_DOUBLE_EQ(runs[0][2], 3e-11);
    EXPECT_EQ(series.runs()[0].readings, 2);
    EXPECT_EQ(runs[1], (std::vector<double>{0, -1e-11}));
}

// With the receiver's log: each reading is marked by the receiver's state at its stamp, and
// a run ends where that changes; between a run's last report and the next nothing is known.
TEST(CounterData, TheReceiversLogMarksLockedAndHoldoverStretches) {
    ReportHistory log;
    const double t0 = 1767225600;
    const std::string codes = "444422224444";  // a report every 6 s
    for (std::size_t i = 0; i < codes.size(); ++i) {
        LoggedReport r;
        r.host_utc_s = t0 + 6.0 * static_cast<double>(i);
        r.update_interval_s = 12;
        r.lock_code = codes[i] - '0';
        log.add(r);
    }
    CounterSeries series(CounterQuantity::phase, 1, 1);
    series.mark_with(log);
    std::string text;
    for (int s = 0; s < 72; ++s) text += std::to_string(t0 + s) + " " + std::to_string(s) + "\n";
    series.feed(text);
    series.end();
    std::vector<std::pair<Stretch, long long>> runs;
    for (const CounterRun& run : series.runs()) runs.emplace_back(run.stretch, run.readings);
    EXPECT_EQ(runs, (std::vector<std::pair<Stretch, long long>>{{Stretch::locked, 19},
                                                                {Stretch::unknown, 5},
                                                                {Stretch::holdover, 24},
                                                                {Stretch::locked, 19},
                                                                {Stretch::unknown, 5}}));
}

}  // namespace
}  // namespace rivo::analysis
