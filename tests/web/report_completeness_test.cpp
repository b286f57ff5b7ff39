// A whole monitor against the receiver model: the start-up report, made from the clear
// command's exchange, is marked as holding no status screen in the data log and the JSON and
// moves no gauge; the status reports after it are whole. The receiver's time in both is the
// text up to its line's end.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "sim/receiver.hpp"
#include "tests/support/monitor_harness.hpp"
#include "tests/support/sim_link.hpp"
#include "web/snapshot_output.hpp"
#include "web/web_snapshot.hpp"

namespace rivo {
namespace {

namespace fs = std::filesystem;
using testing::MonitorHarness;

// What the HTTP view would serve right after each report.
class ServedAfterEachReport : public ReportOutput {
  public:
    explicit ServedAfterEachReport(const web::SnapshotStore& store) : store_(store) {}
    void publish(const StatusReport&, const Screen&) override {
        const auto snapshot = store_.latest();
        json.push_back(web::status_json(*snapshot, true));
        metrics.push_back(web::metrics_text(*snapshot, true, "0.1.0"));
    }
    std::vector<std::string> json, metrics;

  private:
    const web::SnapshotStore& store_;
};

std::vector<std::string> fields_of(const std::string& row) {
    std::vector<std::string> fields;
    std::size_t from = 0;
    for (std::size_t comma; (comma = row.find(',', from)) != std::string::npos; from = comma + 1)
        fields.push_back(row.substr(from, comma - from));
    fields.push_back(row.substr(from));
    return fields;
}

bool has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

TEST(ReportCompleteness, TheStartUpReportIsNoDataAndMovesNoGauge) {
    const fs::path log =
        fs::temp_directory_path() / ("rivo-complete-" + std::to_string(::getpid()) + ".csv");
    MonitorOptions options;
    options.log_path = log.string();
    MonitorHarness h(12 * 3600.0, options);
    web::SnapshotStore store;
    web::SnapshotOutput snapshots(&store, nullptr);
    ServedAfterEachReport served(store);
    h.monitor.outputs.push_back(&snapshots);
    h.monitor.outputs.push_back(&served);
    h.write_settings("1", "9600", 12, 0.05);
    testing::SimLink link(h.serial, h.clock, sim::ReceiverConfig{});
    ASSERT_EQ(h.run_until(100), MonitorHarness::kStopped) << h.errors.str();

    std::ifstream in(log);
    std::vector<std::vector<std::string>> rows;
    for (std::string line; std::getline(in, line);) rows.push_back(fields_of(line));
    fs::remove(log);
    ASSERT_GE(rows.size(), 4u);
    ASSERT_EQ(rows.size() - 1, served.json.size());
    EXPECT_EQ(rows[0].back(), "complete");
    const std::regex receiver_time("\"\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d UTC\"");
    for (std::size_t i = 1; i < rows.size(); ++i) {
        SCOPED_TRACE("report " + rows[i][1]);
        const bool start_up = i == 1;
        EXPECT_EQ(rows[i].size(), rows[0].size());
        EXPECT_EQ(rows[i].back(), start_up ? "0" : "1");
        EXPECT_TRUE(has(served.json[i - 1], start_up ? "\"complete\":0}" : "\"complete\":1}"));
        EXPECT_TRUE(has(served.metrics[i - 1], "\nrivo_incomplete_reports_total 1\n"));
        EXPECT_TRUE(has(served.metrics[i - 1], "\nrivo_reports_total " + std::to_string(i) + "\n"));
        // No gauge before the first whole report; from it on, the last whole one's.
        EXPECT_EQ(has(served.metrics[i - 1], "rivo_lock_state"), !start_up);
        if (start_up) {
            EXPECT_EQ(rows[i][2], "\"\"");
            continue;
        }
        EXPECT_TRUE(std::regex_match(rows[i][2], receiver_time)) << rows[i][2];
        EXPECT_TRUE(has(served.json[i - 1], "\"receiver_time\":" + rows[i][2] + ","));
    }
}

}  // namespace
}  // namespace rivo
