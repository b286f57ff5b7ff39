// Recorded sessions as regression tests. Each tests/sessions/NAME.session is what a receiver
// said to a monitor, with the settings that monitor ran with beside it (NAME.set); replayed
// through the whole monitor in fake time it must draw NAME.png pixel for pixel and log
// NAME.csv row for row (the host time column comes from the fake clock, so it is fixed too).
//
// When a change of picture or log is meant, scripts/rebuild-sessions rewrites the expected
// files (RIVO_REBUILD_SESSIONS=expected); the commit says why. The sessions named after the
// simulator's scenarios and faults are recorded from the receiver model in fake time and are
// made again only with RIVO_REBUILD_SESSIONS=all; sessions from real receivers are kept as
// they were sent.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "screen/png_writer.hpp"
#include "sim/fault.hpp"
#include "sim/receiver.hpp"
#include "sim/session_replay.hpp"
#include "tests/support/monitor_harness.hpp"
#include "tests/support/picture_compare.hpp"
#include "tests/support/session_link.hpp"
#include "tests/support/sim_link.hpp"

namespace rivo {
namespace {

namespace fs = std::filesystem;
using testing::MonitorHarness;

// The monitor's time of day at the start of every session run.
constexpr double kStartOfDay_s = 9 * 3600.0 + 58 * 60;
// Replays run on for this long after the last recorded entry, so the last answers are drawn.
constexpr double kRunOn_s = 8;
constexpr const char* kSettings = "1\r\n9600\r\n12\r\n0.05\r\n0\r\n";

// The sessions recorded from the receiver model: every scenario, and the fault runs. The
// monitor joins a scenario when its receiver has been on for from_s, so that a few minutes
// show the change the scenario is about.
struct SimulatedSession {
    const char* name;
    sim::Scenario scenario;
    std::vector<const char*> faults;  // the times count from the receiver's switch-on
    double from_s;
    double length_s;
};
const SimulatedSession kSimulated[] = {
    {"steady", sim::Scenario::steady, {}, 0, 120},
    {"power-up", sim::Scenario::power_up, {}, sim::kFirstLockAt_s - 90, 150},
    {"holdover", sim::Scenario::holdover, {}, sim::kHoldoverStart_s - 60, 150},
    {"satellites", sim::Scenario::satellites, {}, 0, 150},
    {"fault-noise", sim::Scenario::steady, {"noise@40:500"}, 0, 100},
    {"fault-long-line", sim::Scenario::steady, {"longline@40:40000"}, 0, 120},
    {"fault-burst", sim::Scenario::steady, {"burst@40:6000"}, 0, 100},
    {"fault-silence", sim::Scenario::steady, {"silence@40:45"}, 0, 130},
    {"fault-hang-up", sim::Scenario::steady, {"hangup@40:5"}, 0, 100},
};

fs::path sessions_folder() {
    return fs::path(RIVO_SOURCE_DIR) / "tests" / "sessions";
}

fs::path actual_folder() {
    return fs::path(RIVO_BINARY_DIR) / "sessions-actual";
}

std::string rebuild_mode() {
    const char* mode = std::getenv("RIVO_REBUILD_SESSIONS");
    return mode ? mode : "";
}

std::string contents(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void record_from_the_model(const SimulatedSession& session) {
    const fs::path record = sessions_folder() / (std::string(session.name) + ".session");
    fs::remove(record);
    MonitorOptions options;
    options.record_path = record.string();
    MonitorHarness h(kStartOfDay_s, options);
    h.write_settings_text(kSettings);
    std::ofstream(sessions_folder() / (std::string(session.name) + ".set"), std::ios::binary)
        << kSettings;
    sim::ReceiverConfig config;
    config.scenario = session.scenario;
    config.seed = 1;
    config.switched_on_unix_s = testing::FakeClock::kFakeDayUtcS + kStartOfDay_s;
    testing::SimLink link(h.serial, h.clock, config);
    for (const char* fault : session.faults) link.schedule(*sim::parse_fault(fault).fault);
    h.clock.advance(session.from_s);
    h.run_until(session.from_s + session.length_s);
}

std::vector<std::string> session_names() {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(sessions_folder())) {
        if (entry.path().extension() == ".session") names.push_back(entry.path().stem().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

TEST(RecordedSessions, EachReplaysToItsPictureAndDataLog) {
    if (rebuild_mode() == "all") {
        for (const SimulatedSession& session : kSimulated) record_from_the_model(session);
    }
    const bool rebuild = !rebuild_mode().empty();
    fs::create_directories(actual_folder());
    const std::vector<std::string> names = session_names();
    ASSERT_GE(names.size(), std::size(kSimulated));
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const fs::path base = sessions_folder() / name;
        const fs::path actual_log = actual_folder() / (name + ".csv");
        const fs::path actual_picture = actual_folder() / (name + ".png");
        fs::remove(actual_log);
        sim::RecordedSession session = sim::read_session_file(base.string() + ".session");
        const double length_s = session.last_s - session.first_s;
        int differing = -1;
        {
            MonitorOptions options;
            options.log_path = actual_log.string();
            MonitorHarness h(kStartOfDay_s, options);
            h.write_settings_text(contents(base.string() + ".set"));
            testing::SessionLink link(h.serial, h.clock, std::move(session));
            ASSERT_EQ(h.run_until(length_s + kRunOn_s), MonitorHarness::kStopped) << h.errors.str();
            for (const std::string& complaint : link.complaints())
                EXPECT_EQ(complaint.find("the monitor sent"), std::string::npos) << complaint;
            write_png(h.screen, actual_picture.string());
            if (!rebuild) {
                try {
                    differing = testing::differing_pixels(read_png_indexed(base.string() + ".png"),
                                                          h.screen);
                } catch (const PngError& error) {
                    ADD_FAILURE() << error.what();
                }
            }
        }
        if (rebuild) {
            fs::copy_file(actual_picture, base.string() + ".png",
                          fs::copy_options::overwrite_existing);
            fs::copy_file(actual_log, base.string() + ".csv", fs::copy_options::overwrite_existing);
            continue;
        }
        const std::string actual_rows = contents(actual_log);
        const bool rows_match =
            !actual_rows.empty() && actual_rows == contents(base.string() + ".csv");
        if (differing == 0 && rows_match) {
            fs::remove(actual_picture);
            fs::remove(actual_log);
            continue;
        }
        ADD_FAILURE() << "replayed, " << name << " no longer gives what it did:\n"
                      << (differing == 0
                              ? ""
                              : "  the picture differs from " + base.string() + ".png (" +
                                    std::to_string(differing) + " pixels; -1: size or palette)\n")
                      << (rows_match ? ""
                                     : "  the data log differs from " + base.string() + ".csv\n")
                      << "actual picture: " << actual_picture.string()
                      << "\nactual data log: " << actual_log.string()
                      << "\nif the change is meant, run scripts/rebuild-sessions BUILD_FOLDER and "
                         "say in the commit why";
    }
}

}  // namespace
}  // namespace rivo
