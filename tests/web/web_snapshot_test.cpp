/*
 * Checks the documents the monitor serves over HTTP, all made from one snapshot of a report and
 * its screen. make_web_snapshot turns the pair into a PNG, the report's JSON and its gauge lines;
 * status_json, metrics_text, values_html and status_page then add what is known only when they are
 * called, such as whether the port is open. Handing the previous snapshot to make_web_snapshot
 * carries the incomplete count forward and, for an incomplete report, the last gauges too. The
 * expected figures come from the shared sample report, so a change there changes the texts here.
 * The log's header and the value table serve as the reference for which value belongs in which
 * document.
 */
#include "web/web_snapshot.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "outputs/csv_log.hpp"
#include "outputs/value_table.hpp"
#include "screen/png_writer.hpp"
#include "tests/support/sample_report.hpp"
#include "web/status_page.hpp"

namespace rivo::web {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// The sample, with markup and a control character in the receiver's time: the documents carry
// it as data.
StatusReport locked_report() {
    StatusReport r = testing::sample_report();
    // The control character stands last because a hex escape in a C++ literal takes in every hex
    // digit that follows it. Quotes, angle brackets and the character each need different handling
    // in JSON and in HTML.
    r.receiver_time = "2026-12-21 <b>\"04:30\"</b>\x01";
    return r;
}

TEST(WebSnapshot, HoldsThePictureAsTheScreenshotFormatHasIt) {
    Screen screen;
    // A changed palette entry, used by the line drawn next, makes the comparison cover the
    // screen's own colours as well as its pixels.
    screen.set_palette(3, 0x3F0010);
    screen.line(0, 0, 639, 479, 3);
    const auto snapshot = make_web_snapshot(locked_report(), screen);
    EXPECT_EQ(snapshot->png, encode_png(screen));
    EXPECT_EQ(snapshot->reports, 7);
}

TEST(StatusJson, CarriesTheReportsValuesAtFullPrecisionAndItsTextAsData) {
    const auto snapshot = make_web_snapshot(locked_report(), Screen{});
    const std::string json = status_json(*snapshot, true);
    EXPECT_THAT(json, HasSubstr("{\"reports\":7,\"last_report_utc\":\"2026-12-21T04:30:07.250Z\","
                                "\"port_open\":true,\"last_report\":{"));
    // JSON escapes the quotes and the control character but leaves the angle brackets as they are;
    // turning those into entities is the HTML page's work.
    EXPECT_THAT(json, HasSubstr("\"receiver_time\":\"2026-12-21 <b>\\\"04:30\\\"</b>\\u0001\""));
    EXPECT_THAT(json, HasSubstr("\"lock_code\":4,\"lock_word\":\"LOCKED\""));
    // 12.5 and 11.75 are exact in binary, so these texts do not depend on how a float is rounded;
    // NumberForms covers the values that do.
    EXPECT_THAT(json, HasSubstr("\"pps_offset_ns\":12.5,\"pps_offset_smoothed_ns\":11.75"));
    EXPECT_THAT(json, HasSubstr("\"efc\":123456,\"tracked\":8,\"in_view\":11,"
                                "\"tracked_smoothed\":7.5,\"in_view_smoothed\":10.25,"
                                "\"update_interval_s\":12,"));
    // The space in " 8" must survive, as this is the receiver's text and not the number. The two
    // closing braces pin complete as the report's last key and the report as the document's last
    // member.
    EXPECT_THAT(json,
                HasSubstr("\"tracked_text\":\" 8\",\"in_view_text\":\"11\",\"complete\":1}}"));
    EXPECT_THAT(status_json(*snapshot, false), HasSubstr("\"port_open\":false"));
}

TEST(StatusJson, ReportCarriesTheDataLogsColumnsUnderItsNamesInItsOrder) {
    // The string is copied here because the snapshot is a temporary that is gone at the end of
    // this statement.
    const std::string json = make_web_snapshot(locked_report(), Screen{})->report_json;
    const std::string header = outputs::CsvLog::header();
    std::size_t from = 0, at = 0;
    // The last column has no comma after it: find gives npos, min brings that down to the header's
    // size, and from then becomes size + 1, which ends the loop.
    for (std::size_t end = 0; from <= header.size(); from = end + 1) {
        end = std::min(header.find(',', from), header.size());
        const std::string key = "\"" + header.substr(from, end - from) + "\":";
        // Each search starts behind the key found before, so a key that is present but too early
        // counts as missing.
        const std::size_t found = json.find(key, at);
        ASSERT_NE(found, std::string::npos) << key << " missing or out of order in " << json;
        at = found + key.size();
    }
}

TEST(StatusJson, SaysSoBeforeTheFirstReport) {
    EXPECT_EQ(
        status_json(SnapshotStore::empty_snapshot(), false),
        "{\"reports\":0,\"last_report_utc\":null,\"port_open\":false,\"last_report\":null}\n");
}

TEST(Metrics, NameEveryValueInBaseUnitsWithHelpAndType) {
    const auto snapshot = make_web_snapshot(locked_report(), Screen{});
    const std::string text = metrics_text(*snapshot, true, "0.1.0");
    // The newline in front ties a sample to the start of its line, so a HELP or TYPE line that
    // mentions the name cannot match. Offsets are converted from nanoseconds: 12.5 ns reads
    // 1.25e-08 s.
    for (const char* sample :
         {"\nrivo_lock_state 4\n", "\nrivo_locked 1\n", "\nrivo_pps_offset_seconds 1.25e-08\n",
          "\nrivo_pps_offset_smoothed_seconds 1.175e-08\n", "\nrivo_efc 123456\n",
          "\nrivo_satellites_tracked 8\n", "\nrivo_satellites_in_view 11\n",
          "\nrivo_reports_total 7\n", "\nrivo_last_report_timestamp_seconds 1797827407.25\n",
          "\nrivo_port_open 1\n", "\nrivo_build_info{version=\"0.1.0\"} 1\n",
          "# TYPE rivo_reports_total counter\n", "# TYPE rivo_lock_state gauge\n"}) {
        EXPECT_THAT(text, HasSubstr(sample));
    }
    StatusReport holdover = locked_report();
    holdover.lock_code = 2;
    EXPECT_THAT(metrics_text(*make_web_snapshot(holdover, Screen{}), false, "0.1.0"),
                HasSubstr("\nrivo_locked 0\n"));
}

// A single-precision value reads as the shortest text of that float, in the metrics after the
// change of unit and on the page to six figures; the data log keeps every digit it had.
TEST(NumberForms, MetricsShortestSinglePagesSixFiguresLogInFull) {
    // Widened to double, -0.35f is about -0.34999999404, so scaling that to seconds and printing
    // it in full would show digits the float never meant. The page rounds to six figures instead,
    // which turns 10.999999 into 11.
    StatusReport r = locked_report();
    r.raw_pps_ns = -0.35f;
    r.smoothed_pps_ns = 8.026766e-06f;
    r.smoothed_track = 10.999999f;
    const auto snapshot = make_web_snapshot(r, Screen{});
    const std::string metrics = metrics_text(*snapshot, true, "0.1.0");
    EXPECT_THAT(metrics, HasSubstr("\nrivo_pps_offset_seconds -3.5e-10\n"));
    EXPECT_THAT(metrics, HasSubstr("\nrivo_pps_offset_smoothed_seconds 8.026766e-15\n"));
    const std::string page = values_html(*snapshot, true);
    EXPECT_THAT(page, HasSubstr("<dd>-0.35 ns, smoothed 8.02677e-06 ns</dd>"));
    EXPECT_THAT(page, HasSubstr("<dd>8, smoothed 11</dd>"));
    // The log's offsets, after the lock word, read back as the very floats.
    const std::string row = outputs::CsvLog::row(r);
    // The searched text is nine characters long, so at + 9 is the first digit or sign of the raw
    // offset. strtof leaves end on the comma after it, and end + 1 starts the smoothed offset.
    const std::size_t at = row.find("\"LOCKED\",");
    ASSERT_NE(at, std::string::npos) << row;
    char* end = nullptr;
    EXPECT_EQ(std::strtof(row.c_str() + at + 9, &end), r.raw_pps_ns) << row;
    EXPECT_EQ(std::strtof(end + 1, nullptr), r.smoothed_pps_ns) << row;
}

TEST(Metrics, BeforeTheFirstReportLeaveOutWhatNoReportHasSaid) {
    const std::string text = metrics_text(SnapshotStore::empty_snapshot(), false, "0.1.0");
    EXPECT_THAT(text, HasSubstr("\nrivo_reports_total 0\n"));
    EXPECT_THAT(text, HasSubstr("\nrivo_incomplete_reports_total 0\n"));
    EXPECT_THAT(text, HasSubstr("\nrivo_port_open 0\n"));
    // A gauge without a report is absent rather than 0, since 0 would read as a measured value.
    EXPECT_THAT(text, Not(HasSubstr("rivo_lock_state")));
    EXPECT_THAT(text, Not(HasSubstr("rivo_last_report_timestamp_seconds")));
}

// A report whose reply held no whole status screen is shown and counted, and moves no gauge.
TEST(Metrics, AnIncompleteReportIsCountedAndLeavesTheGaugesAsTheLastCompleteOneSetThem) {
    StatusReport incomplete;
    incomplete.number = 1;
    incomplete.complete = false;
    const auto first = make_web_snapshot(incomplete, Screen{});
    const std::string before_any = metrics_text(*first, true, "0.1.0");
    EXPECT_THAT(before_any, Not(HasSubstr("rivo_lock_state")));
    EXPECT_THAT(before_any, Not(HasSubstr("rivo_locked")));
    EXPECT_THAT(before_any, HasSubstr("# TYPE rivo_incomplete_reports_total counter\n"
                                      "rivo_incomplete_reports_total 1\n"));
    EXPECT_THAT(status_json(*first, true), HasSubstr("\"complete\":0}"));

    // The third argument is the snapshot before this one. The incomplete count runs through the
    // chain as 1, 1, 2, while the reports total is simply the report's own number, here 8.
    const auto locked = make_web_snapshot(locked_report(), Screen{}, first.get());
    incomplete.number = 8;
    const auto again = make_web_snapshot(incomplete, Screen{}, locked.get());
    EXPECT_EQ(again->report_metrics, locked->report_metrics);
    const std::string after = metrics_text(*again, true, "0.1.0");
    EXPECT_THAT(after, HasSubstr("\nrivo_lock_state 4\n"));
    EXPECT_THAT(after, HasSubstr("\nrivo_incomplete_reports_total 2\n"));
    EXPECT_THAT(after, HasSubstr("\nrivo_reports_total 8\n"));
    // The JSON shows the incomplete report itself, lock code 0, while the gauge above still says 4
    // from the locked one.
    EXPECT_THAT(status_json(*again, true), HasSubstr("\"lock_code\":0,"));
    EXPECT_THAT(values_html(*again, true), HasSubstr("<dt>Whole status screen</dt><dd>no</dd>"));
}

TEST(StatusPage, ShowsThePictureAtAWholeScaleWithSharpPixelsAndEscapedValues) {
    const auto snapshot = make_web_snapshot(locked_report(), Screen{});
    const std::string page = status_page(*snapshot, true, 2);
    EXPECT_THAT(page, HasSubstr("image-rendering: pixelated"));
    // The picture is 640 by 480, so scale 2 gives 1280 by 960.
    EXPECT_THAT(page, HasSubstr("width=\"1280\" height=\"960\" data-scale=\"2\""));
    // The report number in the address makes it differ from report to report, so a browser does
    // not show a cached older picture.
    EXPECT_THAT(page, HasSubstr("src=\"/screen.png?report=7\""));
    EXPECT_THAT(page, HasSubstr("2026-12-21 &lt;b&gt;&quot;04:30&quot;&lt;/b&gt;&#xFFFD;"));
    EXPECT_THAT(page, Not(HasSubstr("<b>")));
    EXPECT_THAT(page, HasSubstr("<noscript><meta http-equiv=\"refresh\""));
    EXPECT_THAT(page, Not(HasSubstr("http://")));  // nothing from outside the monitor
    EXPECT_THAT(page, Not(HasSubstr("https://")));
}

TEST(StatusPage, ListsTheValuesInRowsByLabelAfterTheReportsOwn) {
    const auto snapshot = make_web_snapshot(locked_report(), Screen{});
    // The whole text is compared, so a new row, a changed label or another order in the page has
    // to be entered here as well.
    EXPECT_EQ(values_html(*snapshot, false),
              "<dt>Report</dt><dd>7 at 2026-12-21 04:30:07 UTC</dd>\n"
              "<dt>Receiver time</dt><dd>2026-12-21 &lt;b&gt;&quot;04:30&quot;&lt;/b&gt;&#xFFFD;"
              "</dd>\n"
              "<dt>Lock</dt><dd>4 LOCKED</dd>\n"
              "<dt>1PPS offset</dt><dd>12.5 ns, smoothed 11.75 ns</dd>\n"
              "<dt>EFC</dt><dd>123456</dd>\n"
              "<dt>Tracked</dt><dd>8, smoothed 7.5</dd>\n"
              "<dt>In view</dt><dd>11, smoothed 10.25</dd>\n"
              "<dt>Update interval</dt><dd>12 s</dd>\n"
              "<dt>Whole status screen</dt><dd>yes</dd>\n"
              "<dt>Serial port</dt><dd>closed (device not there)</dd>\n");
}

// Each document walks the value table: every value reaches each document its row names.
TEST(ValueTable, EveryValueReachesEachDocumentItsRowNames) {
    const auto snapshot = make_web_snapshot(locked_report(), Screen{});
    // Commas at both ends let the first and last columns match like the others, and keep a name
    // such as tracked from being found inside tracked_smoothed.
    const std::string header = "," + outputs::CsvLog::header() + ",";
    const std::string metrics = metrics_text(*snapshot, true, "0.1.0");
    const std::string page = values_html(*snapshot, true);
    for (const outputs::ReportColumn& column : outputs::report_columns()) {
        SCOPED_TRACE(column.name);
        const std::string key = std::string("\"") + column.name + "\":";
        const std::string logged = std::string(",") + column.name + ",";
        if (column.listed == outputs::Listed::log_and_json) {
            EXPECT_THAT(header, HasSubstr(logged));
        } else {
            // Covers both other cases: a value listed in the JSON alone and one listed in neither
            // document.
            EXPECT_THAT(header, Not(HasSubstr(logged)));
        }
        if (column.listed == outputs::Listed::neither) {
            EXPECT_THAT(snapshot->report_json, Not(HasSubstr(key)));
        } else {
            EXPECT_THAT(snapshot->report_json, HasSubstr(key));
        }
        // A null name means the value has no metric. It is tested before the std::string is built,
        // because building one from a null pointer is undefined.
        if (column.metric.name != nullptr) {
            const std::string name = column.metric.name;
            EXPECT_THAT(metrics, HasSubstr("# HELP " + name + " " + column.metric.help + "\n"));
            EXPECT_THAT(metrics, HasSubstr("\n" + name + " "));
            // A metric is in base units: a value in ns or s is a metric in seconds.
            if (std::string(column.unit) == "ns" || std::string(column.unit) == "s") {
                EXPECT_TRUE(name.ends_with("_seconds"));
            }
        }
        if (column.page.label != nullptr) {
            EXPECT_THAT(page, HasSubstr(std::string("<dt>") + column.page.label + "</dt>"));
        }
    }
}

TEST(StatusPage, TakesOnlyScalesOneToEightFromTheQuery) {
    EXPECT_EQ(page_scale("1"), 1);
    EXPECT_EQ(page_scale("8"), 8);
    // 0 is no valid scale, so it can stand for a refused one. "12" and "2x" show that the whole
    // text must be a single digit, not just begin with one.
    for (const char* other : {"", "0", "9", "12", "-1", "2x", "<"}) EXPECT_EQ(page_scale(other), 0);
}

}  // namespace
}  // namespace rivo::web
