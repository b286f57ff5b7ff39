// The outputs an option adds (data log, session record) only watch: the monitor with them draws
// the same picture and puts the same bytes on the wire at the same times as the plain monitor.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "sim/receiver.hpp"
#include "tests/support/monitor_harness.hpp"
#include "tests/support/same_run.hpp"
#include "tests/support/sim_link.hpp"

namespace rivo {
namespace {

namespace fs = std::filesystem;
using testing::MonitorHarness;

constexpr double kRunLength_s = 200;

void run_against_the_model(MonitorHarness& h) {
    h.write_settings("1", "9600", 14, 0.05);
    sim::ReceiverConfig config;
    config.scenario = sim::Scenario::satellites;
    testing::SimLink link(h.serial, h.clock, config);
    link.schedule({sim::FaultKind::noise, 60, 300});
    link.schedule({sim::FaultKind::burst, 120, 6000});
    ASSERT_EQ(h.run_until(kRunLength_s), MonitorHarness::kStopped) << h.errors.str();
}

TEST(Outputs, ChangeNeitherThePictureNorTheWireNorItsTiming) {
    const fs::path folder =
        fs::temp_directory_path() / ("rivo-outputs-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);

    MonitorHarness plain;
    run_against_the_model(plain);
    MonitorOptions options;
    options.log_path = (folder / "log.csv").string();
    options.record_path = (folder / "session.txt").string();
    MonitorHarness watched(12 * 3600.0, options);
    run_against_the_model(watched);

    EXPECT_EQ(testing::first_difference(plain, watched), "");
    EXPECT_EQ(plain.monitor.reports_drawn, watched.monitor.reports_drawn);
    EXPECT_GT(plain.monitor.reports_drawn, 20);

    // The outputs did their work: a row per report (and the header), the whole exchange.
    std::ifstream log(folder / "log.csv");
    std::string line;
    long long rows = 0;
    while (std::getline(log, line)) ++rows;
    EXPECT_EQ(rows, watched.monitor.reports_drawn + 1);
    EXPECT_GT(fs::file_size(folder / "session.txt"), 30000u);
    EXPECT_EQ(plain.errors.str(), watched.errors.str());
    fs::remove_all(folder);
}

}  // namespace
}  // namespace rivo
