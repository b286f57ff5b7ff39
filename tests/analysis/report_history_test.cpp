#include "analysis/report_history.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace rivo::analysis {
namespace {

constexpr double kStart_s = 1767225600;  // 2026-01-01T00:00:00Z

// Reports every 6 s (interval 12) with the lock codes given, one character each: '4' locked,
// '2' hold, '3' recover, 'i' an incomplete report, '-' a report left out (a gap).
ReportHistory history_of(const std::string& codes, double interval_s = 12) {
    ReportHistory history;
    for (std::size_t i = 0; i < codes.size(); ++i) {
        if (codes[i] == '-') continue;
        LoggedReport r;
        r.host_utc_s = kStart_s + static_cast<double>(i) * interval_s / 2;
        r.update_interval_s = interval_s;
        r.complete = codes[i] != 'i';
        r.lock_code = codes[i] == 'i' ? 0 : codes[i] - '0';
        r.pps_offset_ns = static_cast<double>(i);
        r.efc = 1000 + static_cast<double>(i);
        history.add(r);
    }
    return history;
}

TEST(ReportHistory, RunsEndAtAGapALossOfLockOrAnotherInterval) {
    const ReportHistory h = history_of("44444-4424444");
    ASSERT_EQ(h.runs().size(), 3u);
    EXPECT_EQ(h.runs()[0].reports, 5);
    EXPECT_EQ(h.runs()[1].reports, 2);
    EXPECT_EQ(h.runs()[2].reports, 4);
    EXPECT_EQ(h.runs()[2].start_utc_s, kStart_s + 9 * 6);
    const auto phase = h.phase_s(h.runs()[2]);
    ASSERT_EQ(phase.size(), 4u);
    EXPECT_DOUBLE_EQ(phase[0], 9e-9);

    ReportHistory changed = history_of("444");
    LoggedReport r;
    r.host_utc_s = kStart_s + 3 * 6;
    r.update_interval_s = 10;
    r.lock_code = 4;
    changed.add(r);
    EXPECT_EQ(changed.runs().size(), 2u);
}

TEST(ReportHistory, AnIncompleteReportIsInNoFigure) {
    const ReportHistory h = history_of("i4444i4444");
    EXPECT_EQ(h.incomplete_reports(), 2);
    EXPECT_EQ(h.reports(), 10);
    // The run goes on past it when the next report comes in time; no loss of lock, no holdover.
    ASSERT_EQ(h.runs().size(), 2u);  // 6 s + 6 s: more than 1.5 report periods apart
    EXPECT_EQ(h.lock().losses, 0);
    EXPECT_TRUE(h.holdovers().empty());
    EXPECT_EQ(h.lock().seconds_by_state[0], 0);
    EXPECT_EQ(h.lock().seconds_by_state[4], 8 * 6);
}

TEST(ReportHistory, AHoldoverEpisodeFromLossToRelock) {
    const ReportHistory h = history_of("3344222333444");
    ASSERT_EQ(h.holdovers().size(), 1u);  // the recovery before the first lock is none
    const Holdover& e = h.holdovers()[0];
    EXPECT_FALSE(e.open);
    EXPECT_EQ(e.start_utc_s, kStart_s + 4 * 6);
    EXPECT_EQ(e.end_utc_s, kStart_s + 10 * 6);
    EXPECT_EQ(e.duration_s(), 36);
    EXPECT_EQ(e.states, (std::vector<int>{2, 3}));
    EXPECT_EQ(e.efc_entry, 1004);
    EXPECT_EQ(e.efc_exit, 1009);
    EXPECT_EQ(e.pps_after_ns, 10);
    EXPECT_EQ(e.pps_max_after_ns, 12);  // the reports after relock, as far as the data goes
    EXPECT_EQ(e.after_window_s, 12);
    EXPECT_EQ(h.lock().losses, 1);
}

// A range that begins in holdover: the episode is listed, as begun before its first report.
TEST(ReportHistory, AHoldoverUnderWayWhenTheReportsBeginIsListedAsBegunBefore) {
    const ReportHistory h = history_of("2223444");
    ASSERT_EQ(h.holdovers().size(), 1u);
    const Holdover& e = h.holdovers()[0];
    EXPECT_TRUE(e.began_before);
    EXPECT_FALSE(e.open);
    EXPECT_EQ(e.start_utc_s, kStart_s);
    EXPECT_EQ(e.end_utc_s, kStart_s + 4 * 6);
    EXPECT_EQ(e.states, (std::vector<int>{2, 3}));
    EXPECT_EQ(h.lock().losses, 0);  // no locked report was lost in the range
    // Never locked in the range at all: still listed, still open.
    const ReportHistory only_hold = history_of("2222");
    ASSERT_EQ(only_hold.holdovers().size(), 1u);
    EXPECT_TRUE(only_hold.holdovers()[0].open);
    // One that begins inside the range did not begin before it.
    EXPECT_FALSE(history_of("44422244").holdovers()[0].began_before);
}

TEST(ReportHistory, TheLargestOffsetAfterRelockIsTakenOverHalfAnHour) {
    // 30 minutes at 6 s are 300 reports; the offset grows with the index, so the largest one
    // within the window is the one 300 reports after the relock.
    const ReportHistory h = history_of("442" + std::string(400, '4'));
    ASSERT_EQ(h.holdovers().size(), 1u);
    EXPECT_EQ(h.holdovers()[0].pps_after_ns, 3);
    EXPECT_EQ(h.holdovers()[0].pps_max_after_ns, 303);
    EXPECT_EQ(h.holdovers()[0].after_window_s, ReportHistory::kAfterRelock_s);
}

TEST(ReportHistory, AnEpisodeStillGoingAtTheEndIsOpenWithItsDurationSoFar) {
    const ReportHistory h = history_of("4422-22");
    ASSERT_EQ(h.holdovers().size(), 1u);
    EXPECT_TRUE(h.holdovers()[0].open);
    EXPECT_EQ(h.holdovers()[0].duration_s(), 4 * 6);
    EXPECT_EQ(h.holdovers()[0].states, (std::vector<int>{2}));
}

TEST(ReportHistory, LockSummary) {
    const ReportHistory h = history_of("1344442444444-44");
    const LockSummary& lock = h.lock();
    EXPECT_EQ(lock.seconds_by_state[4], 12 * 6);
    EXPECT_EQ(lock.seconds_by_state[2], 6);
    EXPECT_EQ(lock.seconds_by_state[1], 6);
    EXPECT_EQ(lock.seconds_by_state[3], 6);
    EXPECT_DOUBLE_EQ(lock.locked_fraction(), 12.0 / 15);
    EXPECT_EQ(lock.losses, 1);
    EXPECT_EQ(lock.longest_lock_s, 6 * 6);  // the gap ends the stretch of six
}

}  // namespace
}  // namespace rivo::analysis
