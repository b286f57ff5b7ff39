// The held history: the store's order, span and shared blocks, the buckets of /history.json,
// the data log's past read in, the report path that reads the log's own row, the holdover and
// lock figures of /metrics, and the routes' answers to bad requests.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "analysis/log_reader.hpp"
#include "analysis/stability.hpp"
#include "outputs/csv_log.hpp"
#include "screen/screen.hpp"
#include "tests/support/sample_report.hpp"
#include "web/history_json.hpp"
#include "web/history_loader.hpp"
#include "web/history_metrics.hpp"
#include "web/history_output.hpp"
#include "web/history_routes.hpp"

namespace rivo::web {
namespace {

using ::testing::HasSubstr;
namespace fs = std::filesystem;

constexpr double kStart_s = 1767225600;  // 2026-01-01T00:00:00Z

HistoryRecord record(double t, double pps = 10, int code = 4, bool complete = true) {
    HistoryRecord r;
    r.utc_s = t;
    r.pps_ns = pps;
    r.efc = 19750;
    r.pps_smoothed_ns = 1;
    r.tracked = 8;
    r.in_view = 11;
    r.update_interval_s = 12;
    r.lock_code = static_cast<std::uint8_t>(code);
    r.complete = complete;
    return r;
}

std::vector<double> times(const HistoryView& v) {
    std::vector<double> t;
    for (std::size_t i = 0; i < v.size(); ++i) t.push_back(v[i].utc_s);
    return t;
}

TEST(HistoryStore, HoldsThePastBeforeTheLiveReportsAndOnlyItsSpan) {
    HistoryStore store(60);
    store.append(record(kStart_s + 100));
    store.append(record(kStart_s + 106));
    // The log's rows: the oldest beyond the span, the last one the first live report again.
    store.add_past({record(kStart_s + 30), record(kStart_s + 50), record(kStart_s + 94),
                    record(kStart_s + 100)});
    EXPECT_EQ(times(store.view()),
              (std::vector<double>{kStart_s + 50, kStart_s + 94, kStart_s + 100, kStart_s + 106}));
    store.append(record(kStart_s + 155));
    EXPECT_EQ(times(store.view()),
              (std::vector<double>{kStart_s + 100, kStart_s + 106, kStart_s + 155}));
}

// One row dated 2058 and one dated 1999 in a log's past: held by the host clock at start,
// they are set aside and counted, and the rest stays whole and in order.
TEST(HistoryStore, ThePastIsHeldBackFromTheClockAndRowsOutsideItAreSetAside) {
    HistoryStore store(86400);
    const double now = kStart_s + 86400;
    store.add_past({record(kStart_s + 100), record(2'777'000'000.0), record(kStart_s + 200),
                    record(915'148'800.0), record(now + 30), record(now + 3600)},
                   SetAside{0, 4}, now);
    const HistoryView view = store.view();
    EXPECT_EQ(times(view), (std::vector<double>{kStart_s + 100, kStart_s + 200, now + 30}));
    EXPECT_EQ(view.set_aside().future, 2);   // 2058 and an hour ahead
    EXPECT_EQ(view.set_aside().too_old, 5);  // 1999 and the loader's four
    EXPECT_EQ(view.lower_bound(kStart_s + 150), 1u);
    const std::string json = history_json(view, {}, true, 86400);
    EXPECT_THAT(json, HasSubstr("\"set_aside\":{\"future\":2,\"too_old\":5,\"clock_step\":0}"));
}

// The host clock stepped forward and back while the monitor runs: the reports stamped by the
// clock that was ahead are set aside when it comes back, so the history stays in time order,
// and a view taken before keeps what it showed.
TEST(HistoryStore, AClockSteppedBackSetsAsideTheReportsItStampedAhead) {
    HistoryStore store(86400);
    for (int i = 0; i < 5000; ++i) store.append(record(kStart_s + 6.0 * i, i));
    const double ahead_s = kStart_s + 6.0 * 5000 + 3600;  // a step forward of an hour
    for (int i = 0; i < 10; ++i) store.append(record(ahead_s + 6.0 * i, -1));
    const HistoryView before = store.view();
    const std::uint64_t generation = before.generation();
    store.append(record(kStart_s + 6.0 * 5000, 5000));  // and back again
    store.append(record(kStart_s + 6.0 * 5001, 5001));
    const HistoryView after = store.view();
    EXPECT_EQ(after.size(), 5002u);
    EXPECT_EQ(after.set_aside().future, 10);
    EXPECT_NE(after.generation(), generation);
    for (std::size_t i = 1; i < after.size(); ++i) ASSERT_LT(after[i - 1].utc_s, after[i].utc_s);
    EXPECT_EQ(after[5001].pps_ns, 5001);
    ASSERT_EQ(before.size(), 5010u);
    EXPECT_EQ(before[5009].pps_ns, -1);
    EXPECT_EQ(before[5000].utc_s, ahead_s);
    // Back before the past as well: the past's later rows go too.
    HistoryStore fresh(86400);
    fresh.add_past({record(kStart_s), record(kStart_s + 6), record(kStart_s + 12)}, {},
                   kStart_s + 12);
    fresh.append(record(kStart_s + 7));
    EXPECT_EQ(times(fresh.view()), (std::vector<double>{kStart_s, kStart_s + 6, kStart_s + 7}));
    EXPECT_EQ(fresh.view().set_aside().future, 1);
}

// The host clock stepped a year at run time, each way, the steady clock going on: what was
// held stays held and in time order beside the reports of the step; when the clock comes
// back, those are set aside and nothing held before is missing.
TEST(HistoryStore, AStepOfTheHostClockAtRunTimeKeepsWhatWasHeld) {
    constexpr double kYear_s = 365 * 86400.0;
    for (const double step_s : {kYear_s, -kYear_s}) {
        SCOPED_TRACE(step_s);
        HistoryStore store(86400);
        double steady = 50;
        for (int i = 0; i < 5000; ++i) store.append(record(kStart_s + 6.0 * i, i), steady += 6);
        for (int i = 5000; i < 5010; ++i)
            store.append(record(kStart_s + 6.0 * i + step_s, -1), steady += 6);
        const HistoryView during = store.view();
        ASSERT_EQ(during.size(), 5010u);
        for (std::size_t i = 1; i < during.size(); ++i)
            ASSERT_LT(during[i - 1].utc_s, during[i].utc_s);
        EXPECT_EQ(during.lower_bound(kStart_s + 6.0 * 4999), step_s > 0 ? 4999u : 5009u);
        for (int i = 5010; i < 5020; ++i) store.append(record(kStart_s + 6.0 * i, i), steady += 6);
        const HistoryView after = store.view();
        ASSERT_EQ(after.size(), 5010u);
        for (std::size_t i = 0; i < 5000; ++i) ASSERT_EQ(after[i].pps_ns, static_cast<double>(i));
        EXPECT_EQ(after[5000].pps_ns, 5010);
        EXPECT_EQ(after.set_aside().clock_step, 10);
        EXPECT_EQ(after.set_aside().future, 0);
        EXPECT_THAT(history_json(after, {}, true, 86400), HasSubstr("\"clock_step\":10}"));
    }
}

// A monitor started with its host clock a year ahead: the log's past is more than the span
// behind it, so it is held back from its own newest row instead of being set aside, shown
// before the reports stamped a year ahead, and whole again when NTP puts the clock right.
TEST(HistoryStore, AClockAYearAheadAtStartThenCorrectedLosesNoneOfThePast) {
    constexpr double kYear_s = 365 * 86400.0;
    HistoryStore store(86400);
    std::vector<HistoryRecord> past;
    for (int i = 0; i < 14400; ++i) past.push_back(record(kStart_s + 6.0 * i, i));
    const double stopped_s = kStart_s + 6.0 * 14400 + 120;  // a restart two minutes later
    store.add_past(past, {}, stopped_s + kYear_s);
    double steady = 1000;
    for (int i = 0; i < 100; ++i)
        store.append(record(stopped_s + kYear_s + 6.0 * i, -1), steady += 6);
    // Meanwhile the past ages by the steady clock: 594 s since the first report, so the rows
    // from a day before the log's newest one and 594 s on are held.
    const HistoryView ahead = store.view();
    EXPECT_EQ(ahead.size(), 14400u - 98u + 100u);
    EXPECT_EQ(ahead[0].utc_s, kStart_s + 588);
    EXPECT_EQ(ahead.set_aside().too_old, 0);
    for (std::size_t i = 1; i < ahead.size(); ++i) ASSERT_LT(ahead[i - 1].utc_s, ahead[i].utc_s);
    for (int i = 100; i < 110; ++i)
        store.append(record(stopped_s + 6.0 * i, 20000 + i), steady += 6);
    // A day back from the corrected clock (the restart's two minutes included): all there.
    const HistoryView corrected = store.view();
    ASSERT_EQ(corrected.size(), 14271u + 10u);
    EXPECT_EQ(corrected[0].utc_s, stopped_s + 654 - 86400);
    for (std::size_t i = 0; i < 14271; ++i)
        ASSERT_EQ(corrected[i].pps_ns, static_cast<double>(i + 129));
    EXPECT_EQ(corrected[14271].pps_ns, 20100);
    EXPECT_EQ(corrected.set_aside().clock_step, 100);
    // The day goes on from there as the span says: the oldest rows go as the clock moves.
    store.append(record(stopped_s + 3600, 1), steady += 3600 - 654);
    EXPECT_EQ(store.view()[0].utc_s, kStart_s + 3720);  // a day before, the first row after
}

TEST(HistoryStore, AViewKeepsItsReportsWhileTheStoreMovesOnBlocksAhead) {
    HistoryStore store(1000);
    for (int i = 0; i < 5000; ++i) store.append(record(kStart_s + i, i));
    const HistoryView before = store.view();
    for (int i = 5000; i < 20000; ++i) store.append(record(kStart_s + i, i));
    ASSERT_EQ(before.size(), 1001u);
    EXPECT_EQ(before[0].pps_ns, 3999);
    EXPECT_EQ(before[1000].pps_ns, 4999);
    const HistoryView after = store.view();
    ASSERT_EQ(after.size(), 1001u);
    EXPECT_EQ(after[0].pps_ns, 18999);
    EXPECT_EQ(after.lower_bound(kStart_s + 19500), 501u);
    EXPECT_EQ(after.lower_bound(kStart_s + 1e9), after.size());
}

// The buckets' columns of one series in the document.
std::string column(const std::string& json, const std::string& series, const std::string& what) {
    const std::size_t at = json.find("\"" + series + "\":{");
    if (at == std::string::npos) return "";
    const std::size_t from = json.find("\"" + what + "\":[", at) + what.size() + 4;
    return json.substr(from, json.find(']', from) - from);
}

TEST(HistoryJson, ASingleSpikeIsTheMaximumOfItsBucketAtAnyNumberOfPoints) {
    HistoryStore store(31 * 86400.0);
    for (int i = 0; i < 432000; ++i)
        store.append(record(kStart_s + i * 6, i == 200001 ? 5000 : (i % 2 ? 10 : -10)));
    const HistoryView view = store.view();
    for (const int points : {1, 7, 2000}) {
        SCOPED_TRACE(points);
        HistoryQuery query;
        query.points = points;
        const std::string json = history_json(view, query, true, store.span_s());
        const std::string highs = column(json, "pps_offset_ns", "max");
        EXPECT_EQ(std::count(highs.begin(), highs.end(), ',') + 1, points);
        EXPECT_EQ(highs.find("5000"), highs.rfind("5000"));
        EXPECT_NE(highs.find("5000"), std::string::npos);
        EXPECT_THAT(column(json, "pps_offset_ns", "min"), ::testing::StartsWith("-10"));
    }
}

TEST(HistoryJson, CountsOnlyCompleteReportsWithinTheTimesAsked) {
    HistoryStore store(86400);
    store.append(record(kStart_s + 0, 1));
    store.append(record(kStart_s + 6, 99, 0, false));  // no status screen: not data
    store.append(record(kStart_s + 12, 3));
    store.append(record(kStart_s + 18, 5));
    store.append(record(kStart_s + 24, 7));
    HistoryQuery query;
    query.from_s = kStart_s + 5;
    query.to_s = kStart_s + 18;
    query.points = 1;
    const std::string json = history_json(store.view(), query, false, 86400);
    EXPECT_THAT(json, HasSubstr("\"count\":[2]"));
    EXPECT_EQ(column(json, "pps_offset_ns", "min"), "3");
    EXPECT_EQ(column(json, "pps_offset_ns", "max"), "5");
    EXPECT_EQ(column(json, "pps_offset_ns", "mean"), "4");
    EXPECT_THAT(json, HasSubstr("\"reports\":5,\"oldest\":1767225600,\"newest\":1767225624"));
    EXPECT_THAT(json, HasSubstr("\"log_read\":false"));
    // Only an end, before the oldest report: nothing in it.
    HistoryQuery before;
    before.to_s = kStart_s - 60;
    EXPECT_THAT(history_json(store.view(), before, true, 86400),
                HasSubstr("\"bucket_s\":0,\"held\""));
    // Nothing held: the same document with no buckets.
    const std::string empty = history_json(HistoryStore(60).view(), {}, true, 60);
    EXPECT_THAT(empty, HasSubstr("\"oldest\":null"));
    EXPECT_THAT(empty, HasSubstr("\"t\":[],\"count\":[]"));
}

TEST(HistoryJson, SaysWhatIsWrongWithAQuery) {
    const struct {
        const char *from, *to, *points, *why;
    } bad[] = {
        {"yesterday", "", "", "from is not"},
        {"", "12:00", "", "to is not"},
        {"2000", "1000", "", "to is before from"},
        {"", "", "0", "points is not a whole number from 1 to 10000"},
        {"", "", "10001", "points is not"},
        {"", "", "2e3", "points is not"},
    };
    for (const auto& row : bad) {
        std::string why;
        EXPECT_FALSE(parse_history_query(row.from, row.to, row.points, why)) << row.why;
        EXPECT_THAT(why, HasSubstr(row.why));
    }
    std::string why;
    const auto good = parse_history_query("2026-01-01T00:00Z", "1767229200.5", "2000", why);
    ASSERT_TRUE(good) << why;
    EXPECT_EQ(*good->from_s, kStart_s);
    EXPECT_EQ(*good->to_s, kStart_s + 3600.5);
    EXPECT_EQ(good->points, 2000);
}

StatusReport status_report(double t, float pps, int code) {
    StatusReport r = testing::sample_report(code);
    r.host_utc_s = t;
    r.number = 1;
    r.raw_pps_ns = pps;
    return r;
}

TEST(HistoryOutput, HoldsWhatTheLogsRowReadsBackAsAndCountsLossesAndHoldovers) {
    HistoryStore store(86400);
    HistoryOutput output(store);
    Screen screen;
    // Powering up (no holdover before the first lock), locked, hold, recover, locked, hold.
    const int codes[] = {1, 4, 4, 2, 2, 3, 4, 4, 2};
    for (std::size_t i = 0; i < std::size(codes); ++i)
        output.publish(status_report(kStart_s + 6.0 * i + 0.0366, 12.25f, codes[i]), screen);
    EXPECT_EQ(output.lock_losses(), 2);
    EXPECT_EQ(output.holdovers(), 2);

    analysis::LoggedReport read;
    analysis::LogReader reader([&](const analysis::LoggedReport& r) { read = r; });
    reader.begin_file("log");
    reader.feed_line(outputs::CsvLog::header());
    reader.feed_line(outputs::CsvLog::row(status_report(kStart_s + 0.0366, 12.25f, 1)));
    const analysis::LoggedReport held = logged_report(store.view()[0]);
    EXPECT_EQ(held.host_utc_s, read.host_utc_s);  // milliseconds, as the log keeps them
    EXPECT_EQ(held.pps_offset_ns, read.pps_offset_ns);
    EXPECT_EQ(held.efc, read.efc);
    EXPECT_EQ(held.lock_code, read.lock_code);
    EXPECT_EQ(held.pps_smoothed_ns, static_cast<float>(read.pps_smoothed_ns));
    EXPECT_EQ(held.in_view, 11);
}

TEST(HistoryFigures, HoldoverInProgressAndLockedFraction) {
    const struct {
        std::vector<int> codes;  // a report every 6 s; -1: incomplete
        double holdover_s, locked;
    } rows[] = {
        {{4, 4, 4}, 0, 1},
        {{1, 1, 2, 2}, 0, 0},        // not yet locked: no holdover
        {{4, 2, 2, 3}, 12, 0.25},    // holding since the second report
        {{4, 2, 4, 2, -1}, 0, 0.5},  // the newest complete report holds, just begun
        {{}, 0, NAN},
    };
    for (const auto& row : rows) {
        HistoryStore store(86400);
        for (std::size_t i = 0; i < row.codes.size(); ++i) {
            const int code = row.codes[i];
            store.append(record(kStart_s + 6.0 * i, 0, code < 0 ? 0 : code, code >= 0));
        }
        const HistoryView view = store.view();
        EXPECT_EQ(holdover_in_progress_s(view), row.holdover_s) << row.codes.size();
        if (std::isnan(row.locked)) {
            EXPECT_TRUE(std::isnan(locked_fraction(view)));
        } else {
            EXPECT_DOUBLE_EQ(locked_fraction(view), row.locked);
        }
    }
}

TEST(StabilityView, TheDocumentIsTheAnalysisOfTheSameReports) {
    HistoryStore store(86400);
    analysis::ReportHistory history;
    for (int i = 0; i < 2000; ++i) {
        const HistoryRecord r = record(kStart_s + 6.0 * i, std::sin(i * 0.37) * 20, i < 5 ? 1 : 4);
        store.append(r);
        history.add(logged_report(r));
    }
    const auto figures = StabilityView::compute(store.view(), {});
    EXPECT_EQ(figures.json, analysis::stability_json(history));
    EXPECT_EQ(figures.tau0_s, 6);
    EXPECT_GT(figures.adev[0], 0);
    EXPECT_GT(figures.adev[2], 0);
    const std::string metrics = history_metrics_text(store.view(), 0, 0, &figures);
    EXPECT_THAT(metrics, HasSubstr("rivo_allan_deviation{tau=\"600\"} "));
    EXPECT_THAT(metrics, HasSubstr("rivo_history_reports 2000\n"));
}

// The first visit after a pause finds figures many minutes old: it waits for new ones, which
// show what happened meanwhile and say when they were computed.
TEST(StabilityView, AfterAPauseTheDocumentAskedForIsComputedAnew) {
    HistoryStore store(86400);
    store.mark_past_done();
    for (int i = 0; i < 100; ++i) store.append(record(kStart_s + 6.0 * i, 1, 4));
    std::atomic<double> now_s{0};
    std::atomic<double> utc_s{kStart_s + 600};
    StabilityView view(
        store, [&] { return now_s.load(); }, {}, [&] { return utc_s.load(); });
    const auto first = view.fresh_figures(10);
    ASSERT_TRUE(first);
    EXPECT_THAT(first->json,
                ::testing::StartsWith("{\"computed_utc\":\"2026-01-01T00:10:00.000Z\","));
    EXPECT_TRUE(view.is_fresh(*first));
    // Within the minute, the same figures, without waiting.
    now_s = 59;
    EXPECT_EQ(view.fresh_figures(0).get(), first.get());
    // Twelve minutes on, a holdover has begun: the new document has it.
    for (int i = 100; i < 220; ++i) store.append(record(kStart_s + 6.0 * i, 1, i < 110 ? 4 : 2));
    now_s = 12 * 60;
    utc_s = kStart_s + 1320;
    EXPECT_FALSE(view.is_fresh(*first));
    const auto fresh = view.fresh_figures(10);
    ASSERT_TRUE(fresh);
    EXPECT_EQ(fresh->reports, 220);
    EXPECT_THAT(fresh->json,
                ::testing::StartsWith("{\"computed_utc\":\"2026-01-01T00:22:00.000Z\","));
    EXPECT_EQ(fresh->json.substr(fresh->json.find(',') + 1),
              StabilityView::compute(store.view(), {}).json.substr(1));
}

class HistoryLoaderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        folder_ = fs::temp_directory_path() / ("rivo-history-" + std::to_string(::getpid()));
        fs::create_directories(folder_);
    }
    void TearDown() override { fs::remove_all(folder_); }
    fs::path folder_;
};

TEST_F(HistoryLoaderTest, ReadsOnlyWhatTheLogHeldAtStartWithinTheSpanInTimeOrder) {
    const fs::path log = folder_ / "log.csv";
    const std::string header = outputs::CsvLog::header() + "\n";
    std::string rows;
    for (const double t : {0.0, 86400.0 * 2, 86400.0 * 3 + 6, 86400.0 * 3, 86400.0 * 3 + 12})
        rows += outputs::CsvLog::row(status_report(kStart_s + t, 1, 4)) + "\n";
    rows += "not a row\n";
    {
        std::ofstream out(log);
        out << header << rows;
    }
    const auto length = fs::file_size(log);
    {
        std::ofstream out(log, std::ios::app);  // what this monitor appends after start
        out << outputs::CsvLog::row(status_report(kStart_s + 86400.0 * 4, 1, 4)) << "\n";
    }
    std::atomic<bool> stop{false};
    long long unreadable = 0;
    std::optional<analysis::UnreadableRow> first;
    SetAside aside;
    const auto past =
        HistoryLoader::read_log(log.string(), length, 1.5 * 86400, kStart_s + 86400.0 * 3 + 12,
                                stop, unreadable, first, aside);
    EXPECT_EQ(aside.too_old, 1);
    EXPECT_EQ(aside.future, 0);
    std::vector<double> t;
    for (const auto& r : past) t.push_back(r.utc_s - kStart_s);
    EXPECT_EQ(t,
              (std::vector<double>{86400.0 * 2, 86400.0 * 3, 86400.0 * 3 + 6, 86400.0 * 3 + 12}));
    EXPECT_EQ(unreadable, 1);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->line, 7);
    // A clock at start a year past the log: the span back from the log's newest row is read.
    SetAside ahead_aside;
    const auto ahead =
        HistoryLoader::read_log(log.string(), length, 1.5 * 86400, kStart_s + 86400.0 * 368, stop,
                                unreadable, first, ahead_aside);
    EXPECT_EQ(ahead.size(), 4u);
    EXPECT_EQ(ahead_aside.too_old, 1);
}

TEST_F(HistoryLoaderTest, TheRoutesSayWhatIsWrongAndWhenTheChartLibraryIsMissing) {
    HistoryStore store(86400);
    HistoryOutput counts(store);
    store.mark_past_done();
    StabilityView stability(store, [] { return 0.0; }, {});
    std::vector<http::HttpRoute> routes;
    { std::ofstream(folder_ / "dygraph.min.js") << "/* the library */"; }
    add_history_routes(routes, store, counts, stability, folder_.string());
    const auto answer = [&](const std::string& path, const std::string& query) {
        http::HttpRequest request;
        request.method = "GET";
        request.path = path;
        request.query = query;
        for (const http::HttpRoute& route : routes)
            if (route.path == path) return route.answer(request);
        return http::plain_response(404, "no route");
    };
    const struct {
        const char *path, *query;
        int status;
        const char* says;
    } cases[] = {
        {"/history.json", "points=-1", 400, "points is not"},
        {"/history.json", "from=1&to=2", 200, "\"t\":[]"},
        {"/stability.json", "run=x", 400, "run is not a whole number"},
        {"/stability.json", "run=3", 404, "there is no run 3"},
        {"/stability.json", "", 200, "\"run\":null"},
        {"/js/dygraph.min.js", "", 200, "the library"},
        {"/js/dygraph.min.css", "", 404, "libjs-dygraphs"},
        {"/history", "", 200, "/js/dygraph.min.js"},
        {"/stability", "", 200, "own measure of its loop"},
        {"/stability.json", "run=+-1", 400, "run is not a whole number"},
        {"/stability.json", "run=+1", 400, "run is not a whole number"},
        {"/stability.json", "run=0", 400, "run is not a whole number"},
        {"/stability.json", "run=%201", 400, "run is not a whole number"},
        {"/stability.json", "run=18446744073709551617", 404, "there is no run"},
    };
    for (const auto& c : cases) {
        const http::HttpResponse response = answer(c.path, c.query);
        EXPECT_EQ(response.status, c.status) << c.path << "?" << c.query << ": " << *response.body;
        EXPECT_THAT(*response.body, HasSubstr(c.says)) << c.path << "?" << c.query;
    }
}

// The expensive documents are answered once per question and history: asked again, the same
// buffer; once a report comes, a new one. HEAD of one not made computes nothing.
TEST_F(HistoryLoaderTest, TheSameQuestionAboutTheSameReportsIsOneAnswer) {
    HistoryStore store(86400);
    HistoryOutput counts(store);
    store.mark_past_done();
    for (int i = 0; i < 10; ++i) store.append(record(kStart_s + 6.0 * i));
    StabilityView stability(store, [] { return 0.0; }, {});
    std::vector<http::HttpRoute> routes;
    add_history_routes(routes, store, counts, stability, folder_.string());
    const auto route = [&](const std::string& path) -> const http::HttpRoute& {
        return *std::find_if(routes.begin(), routes.end(),
                             [&](const http::HttpRoute& r) { return r.path == path; });
    };
    http::HttpRequest request;
    request.method = "HEAD";
    request.path = "/history.json";
    request.query = "points=5";
    const http::HttpRoute& history = route("/history.json");
    EXPECT_EQ(history.cost, http::HttpCost::Expensive);
    const auto head = history.ready(request);
    ASSERT_TRUE(head);
    EXPECT_FALSE(head->length_known);
    request.method = "GET";
    EXPECT_FALSE(history.ready(request));
    const http::HttpResponse first = history.answer(request);
    const auto kept = history.ready(request);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->body.get(), first.body.get());
    store.append(record(kStart_s + 60));
    EXPECT_FALSE(history.ready(request));
    EXPECT_NE(history.answer(request).body.get(), first.body.get());
    // The default stability document is the figures' own, ready once they are fresh.
    request.path = "/stability.json";
    request.query = "";
    const http::HttpRoute& figures = route("/stability.json");
    const http::HttpResponse document = figures.answer(request);
    const auto again = figures.ready(request);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->body.get(), document.body.get());
}

TEST(HistoryLog, TheHeaderReadBackIsTheOneTheLogWrites) {
    EXPECT_EQ(outputs::CsvLog::header(), analysis::LogReader::kCurrentHeader);
}

TEST_F(HistoryLoaderTest, EveryFileAPageNamesIsServedWithItsType) {
    HistoryStore store(86400);
    HistoryOutput counts(store);
    StabilityView stability(store, [] { return 0.0; }, {});
    std::vector<http::HttpRoute> routes;
    add_history_routes(routes, store, counts, stability, folder_.string());
    const auto route = [&](const std::string& path) -> const http::HttpRoute* {
        for (const http::HttpRoute& each : routes)
            if (each.path == path) return &each;
        return nullptr;
    };
    int named = 0;
    for (const char* page : {"/history", "/stability"}) {
        ASSERT_NE(route(page), nullptr) << page;
        const std::string html = *route(page)->answer(http::HttpRequest{}).body;
        for (std::size_t at = html.find("\"/pages/"); at != std::string::npos;
             at = html.find("\"/pages/", at + 1)) {
            const std::string path = html.substr(at + 1, html.find('"', at + 1) - at - 1);
            const http::HttpRoute* file = route(path);
            ASSERT_NE(file, nullptr) << page << " names " << path << ", which is not served";
            const http::HttpResponse answer = file->answer(http::HttpRequest{});
            EXPECT_EQ(answer.status, 200) << path;
            EXPECT_FALSE(answer.body->empty()) << path;
            EXPECT_THAT(answer.content_type,
                        HasSubstr(path.ends_with(".js") ? "text/javascript" : "text/css"));
            ++named;
        }
    }
    EXPECT_GE(named, 4);  // each page's style and scripts
}

}  // namespace
}  // namespace rivo::web
