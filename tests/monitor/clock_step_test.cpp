// The whole monitor with its HTTP view and events file, in fake time, while its wall clock is
// stepped a year ahead and back (the steady clock going on): the reports held before stay held
// through the step, the step is told each way as clock_step, and /history.json is whole again
// once the clock is back.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

#include "tests/http/http_test_client.hpp"
#include "tests/support/monitor_harness.hpp"
#include "tests/support/sim_link.hpp"

namespace rivo {
namespace {

namespace fs = std::filesystem;
using testing::MonitorHarness;

struct Held {
    long long reports = -1, clock_step = -1;
    double oldest = 0, newest = 0;
};

long long whole_after(const std::string& json, const std::string& key) {
    const std::size_t at = json.find("\"" + key + "\":");
    return at == std::string::npos ? -1 : std::stoll(json.substr(at + key.size() + 3));
}

Held held_of(int port) {
    const std::string body = http::http_client::body_of(http::http_client::talk(
        port, "GET /history.json HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n"));
    Held held;
    held.reports = whole_after(body, "reports");
    held.clock_step = whole_after(body, "clock_step");
    return held;
}

int port_in(const std::string& said) {
    std::smatch m;
    const std::regex view("HTTP view at http://127\\.0\\.0\\.1:(\\d+)/");
    return std::regex_search(said, m, view) ? std::stoi(m[1]) : -1;
}

TEST(ClockStep, AYearAheadAndBackAtRunTimeLosesNothingHeldAndIsToldEachWay) {
    constexpr double kYear_s = 365 * 86400.0;
    const fs::path events =
        fs::temp_directory_path() / ("rivo-clock-step-" + std::to_string(::getpid()) + ".jsonl");
    MonitorOptions options;
    options.headless = true;
    options.events_path = events.string();
    options.http = http::HttpAddress{"127.0.0.1", 0};
    options.name = "gps1";
    MonitorHarness h(12 * 3600.0, options);
    h.write_settings("/dev/ttyUSB0", "9600", 12, 0.05);
    testing::SimLink link(h.serial, h.clock);
    const int port = port_in(h.errors.str());
    ASSERT_GT(port, 0) << h.errors.str();
    Held before, during;
    long long drawn_before = 0;
    h.at(600, [&] {
        before = held_of(port);
        drawn_before = h.monitor.reports_drawn;
        h.clock.step_utc(kYear_s);
    });
    h.at(900, [&] {
        during = held_of(port);
        h.clock.step_utc(-kYear_s);
    });
    ASSERT_EQ(h.run_until(1200), MonitorHarness::kStopped) << h.errors.str();
    const Held after = held_of(port);
    ASSERT_GT(before.reports, 80);
    EXPECT_EQ(before.reports, drawn_before);
    // Every report held before, and those of the step beside them.
    EXPECT_GT(during.reports, before.reports + 40);
    const long long stepped = during.reports - before.reports;
    EXPECT_EQ(after.clock_step, stepped);
    EXPECT_EQ(after.reports, h.monitor.reports_drawn - stepped);  // every other report held
    EXPECT_TRUE(h.outputs.stop_within(5));

    std::ifstream in(events);
    int steps = 0;
    for (std::string line; std::getline(in, line);) {
        if (line.find("\"event\":\"clock_step\"") == std::string::npos) continue;
        ++steps;
        EXPECT_NE(line.find(steps == 1 ? "\"step_s\":31536" : "\"step_s\":-31536"),
                  std::string::npos)
            << line;
        // Ahead: the steady clock says today; back: the host clock is today again.
        EXPECT_NE(line.find(steps == 1 ? "\"steady_utc\":\"2026-01-01T12:"
                                       : "\"host_utc\":\"2026-01-01T12:"),
                  std::string::npos)
            << line;
    }
    EXPECT_EQ(steps, 2);
    fs::remove(events);
}

}  // namespace
}  // namespace rivo
