// Every output an option adds (data log, session record, snapshot file, HTTP view, MQTT) only
// watches: the monitor with any of them, or all at once, draws the same picture and puts the
// same bytes on the wire at the same times as the plain monitor.
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>

#include "display/panel_position.hpp"
#include "screen/png_writer.hpp"
#include "sim/receiver.hpp"
#include "tests/support/fake_service_manager.hpp"
#include "tests/support/monitor_harness.hpp"
#include "tests/support/mqtt_broker.hpp"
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

long long lines_in(const fs::path& file) {
    std::ifstream in(file);
    std::string line;
    long long lines = 0;
    while (std::getline(in, line)) ++lines;
    return lines;
}

struct OutputCase {
    const char* name;
    bool log, record, snapshot, http;
    bool past_log = false;  // the data log already holds rows, which the history reads in
    int history_days = 30;
    // --headless (its event lines), --events, --on-event (a fake runner), --notify-after and
    // the thresholds: the event detector and every way out of it.
    bool events = false;
    bool mqtt = false;  // publishes to a broker on loopback
    // --web-config (TLS and a login) and --hide-position: the view served over TLS, and the
    // position blanked in the picture the outputs give, never in the window.
    bool guarded = false;
    // Under a service manager with a watchdog (NOTIFY_SOCKET, WATCHDOG_USEC): READY, STATUS,
    // the pings at check points, STOPPING.
    bool service = false;
};

// A data log from an earlier run: a day of locked reports, a report every 6 s.
void write_past_log(const fs::path& file) {
    std::ofstream out(file);
    out << "host_time_utc,report,receiver_time,lock_code,lock_word,pps_offset_ns,"
           "pps_offset_smoothed_ns,efc,tracked,in_view,tracked_smoothed,in_view_smoothed,"
           "update_interval_s,complete\n";
    for (int i = 0; i < 14400; ++i) {
        const int s = i * 6;
        char row[200];
        std::snprintf(row, sizeof row,
                      "2025-12-31T%02d:%02d:%02d.036Z,%d,\"\",4,\"LOCKED\",%d,0,19750,8,11,8,11,"
                      "12,1\n",
                      s / 3600, s / 60 % 60, s % 60, i + 1, i % 2 ? 10 : -10);
        out << row;
    }
}

TEST(Outputs, ChangeNeitherThePictureNorTheWireNorItsTimingWithAnyOption) {
    const fs::path folder =
        fs::temp_directory_path() / ("rivo-outputs-" + std::to_string(::getpid()));
    MonitorHarness plain;
    run_against_the_model(plain);
    EXPECT_GT(plain.monitor.reports_drawn, 20);

    const OutputCase cases[] = {
        {"--log", true, false, false, false},
        {"--record", false, true, false, false},
        {"--snapshot", false, false, true, false},
        {"--http", false, false, false, true},
        {"--headless --events --on-event --notify-after --alarm-pps --alarm-satellites", false,
         false, false, false, false, 30, true},
        {"every output option", true, true, true, true, false, 30, true},
        {"--http --log with the log's past read in, --history-days 2", true, false, false, true,
         true, 2},
        {"--mqtt", false, false, false, false, false, 30, false, true},
        {"every output option and --mqtt", true, true, true, true, false, 30, true, true},
        {"NOTIFY_SOCKET with WATCHDOG_USEC", false, false, false, false, false, 30, false, false,
         false, true},
        {"every output option, --mqtt and NOTIFY_SOCKET", true, true, true, true, false, 30, true,
         true, false, true},
        {"--http --web-config --snapshot --hide-position", false, false, true, true, false, 30,
         false, false, true},
    };
    testing::MqttBroker broker;
    broker.start();
    std::optional<IndexedImage> unguarded_snapshot;
    for (const OutputCase& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(folder);
        fs::create_directories(folder);
        MonitorOptions options;
        if (c.log) options.log_path = (folder / "log.csv").string();
        if (c.past_log) write_past_log(folder / "log.csv");
        const long long past_lines = c.past_log ? lines_in(folder / "log.csv") : 0;
        options.history_days = c.history_days;
        if (c.record) options.record_path = (folder / "session.txt").string();
        if (c.snapshot) options.snapshot_path = (folder / "screen.png").string();
        if (c.http) options.http = http::HttpAddress{"127.0.0.1", 0};
        if (c.guarded) {
            const std::string tls = RIVO_SOURCE_DIR "/tests/http/tls/";
            options.web_config_path = (folder / "web.yml").string();
            std::ofstream(options.web_config_path)
                << "tls_server_config:\n  cert_file: " << tls << "server.pem\n  key_file: " << tls
                << "server.key\nbasic_auth_users:\n  prom: "
                   "$2y$04$CB1XgurB02283WhUxK4KHufxOnmoujI3wOO7Sclqu84ajSKrsC8Nm\n";
            options.hide_position = true;
        }
        if (c.events) {
            options.headless = true;
            options.events_path = (folder / "events.jsonl").string();
            options.on_event = "/usr/local/bin/notify";
            options.notify_after_s = 30;
            options.alarm_pps_ns = 1;  // the model's offset is beyond it: events are made
            options.alarm_satellites = 20;
        }
        if (c.mqtt) {
            options.mqtt = notify::MqttTarget{"", "127.0.0.1", broker.port()};
            options.mqtt_topic = std::string("rivo-test/") + (c.http ? "all" : "mqtt");
        }
        testing::FakeServiceManager manager(10);
        MonitorHarness watched(12 * 3600.0, options, c.service ? &manager : nullptr);
        manager.clock = &watched.clock;
        run_against_the_model(watched);

        EXPECT_EQ(testing::first_difference(plain, watched), "");
        EXPECT_EQ(plain.monitor.reports_drawn, watched.monitor.reports_drawn);
        // The outputs did their work: a row per report (and the header), the whole exchange,
        // a whole picture, a view that serves.
        if (c.log) {
            // A log appended to gets no second header row.
            EXPECT_EQ(lines_in(folder / "log.csv"),
                      past_lines + watched.monitor.reports_drawn + (c.past_log ? 0 : 1));
        }
        if (c.record) {
            EXPECT_GT(fs::file_size(folder / "session.txt"), 30000u);
        }
        if (c.snapshot) {
            const IndexedImage snapshot = read_png_indexed((folder / "screen.png").string());
            EXPECT_EQ(snapshot.width, kScreenWidth);
            EXPECT_EQ(snapshot.height, kScreenHeight);
            // With --hide-position: the picture of the plain snapshot with the position
            // blanked, while the window still shows it.
            if (!c.guarded && !unguarded_snapshot) unguarded_snapshot = snapshot;
            if (c.guarded && unguarded_snapshot) {
                const panel::PixelArea hidden = panel::position_values_area();
                int inked_before = 0, inked_now = 0, inked_in_window = 0, differing = 0;
                for (int y = 0; y < kScreenHeight; ++y) {
                    for (int x = 0; x < kScreenWidth; ++x) {
                        const auto at = static_cast<std::size_t>(y * kScreenWidth + x);
                        const int before = unguarded_snapshot->indices[at];
                        const int now = snapshot.indices[at];
                        if (x >= hidden.x1 && x <= hidden.x2 && y >= hidden.y1 && y <= hidden.y2) {
                            inked_before += before != 0;
                            inked_now += now != 0;
                            inked_in_window += watched.screen.pixel(x, y) != 0;
                        } else {
                            differing += before != now;
                        }
                    }
                }
                EXPECT_EQ(differing, 0);
                EXPECT_GT(inked_before, 200);  // the three values' digits
                EXPECT_EQ(inked_now, 0);
                EXPECT_GT(inked_in_window, 200);
            }
            EXPECT_TRUE(!c.guarded || unguarded_snapshot) << "no plain snapshot to compare with";
        }
        if (c.mqtt) {
            // The last report's state, retained (the monitor's run in fake time is over before
            // its client may have connected: the state it holds then goes at the connection).
            EXPECT_TRUE(broker.wait_retained(*options.mqtt_topic + "/state",
                                             "\"last_report\":{\"host_time_utc\"", 10));
        }
        EXPECT_EQ(watched.outputs.serving(), c.http);
        EXPECT_EQ(watched.outputs.holds_history(), c.http);  // no history without the view
        if (c.events) {
            EXPECT_GE(lines_in(folder / "events.jsonl"), 3);  // started, pps and satellites
            EXPECT_GE(watched.commands.submitted.size(), 1u);
        }
        if (c.service) {
            // Ready, the lock, a ping every 5 s of the 200 s, and the stop.
            watched.outputs.stopping("stopped");
            ASSERT_GE(manager.messages.size(), 40u);
            EXPECT_EQ(manager.messages.front().text.rfind("READY=1\n", 0), 0u);
            EXPECT_EQ(manager.messages.back().text.rfind("STOPPING=1\n", 0), 0u);
        }
        EXPECT_TRUE(watched.outputs.stop_within(5));
        // Nothing said but where the view is, and the events when headless.
        std::string said = watched.errors.str();
        const std::string view_line = std::string("rivo-monitor: HTTP view at ") +
                                      (c.guarded ? "https" : "http") + "://127.0.0.1:";
        if (c.http && said.rfind(view_line, 0) == 0) said.erase(0, said.find('\n') + 1);
        if (c.events) {
            std::string rest;
            std::istringstream lines(said);
            for (std::string line; std::getline(lines, line);) {
                if (!std::regex_search(line, std::regex("^rivo-monitor: [a-z_]+: [^ ]+: ")))
                    rest += line + "\n";
            }
            said = rest;
        }
        // and what the MQTT client said of its connection.
        for (std::size_t at; (at = said.find("rivo-monitor: MQTT: ")) != std::string::npos;)
            said.erase(at, said.find('\n', at) + 1 - at);
        EXPECT_EQ(said, plain.errors.str());
    }
    fs::remove_all(folder);
}

TEST(Outputs, WithoutTheirOptionsNothingIsMadeAndNoSocketOpened) {
    MonitorHarness h;
    EXPECT_FALSE(h.outputs.serving());
    EXPECT_FALSE(h.outputs.holds_history());
    EXPECT_EQ(h.outputs.mqtt(), nullptr);  // no client, no thread, no socket
    EXPECT_TRUE(h.monitor.outputs.empty());
    EXPECT_TRUE(h.monitor.loop_watchers.empty());  // no event detector
    EXPECT_EQ(h.monitor.heartbeat, nullptr);       // nothing at the check points
    EXPECT_TRUE(h.commands.submitted.empty());     // no process
    EXPECT_EQ(&h.host.serial, &h.serial);          // the line is not wrapped
    EXPECT_EQ(h.errors.str(), "");
}

// A reader that leaves the data log's pipe (`rivo-monitor --log - | head`) makes a failed write
// like any other: said once, and the monitor polls and draws exactly as the plain one does. Without
// options SIGPIPE keeps its default. In a child process, since standard output and the signal's
// action belong to the whole process.
TEST(Outputs, AReaderLeavingTheLogsPipeNeitherStopsNorSlowsTheMonitor) {
    const auto run = [] {
        std::signal(SIGPIPE, SIG_DFL);  // as a fresh program has it (other tests here change it)
        MonitorHarness plain;
        struct sigaction action {};
        ::sigaction(SIGPIPE, nullptr, &action);
        if (action.sa_handler != SIG_DFL) {
            std::fputs("the plain monitor changed SIGPIPE's action\n", stderr);
            std::_Exit(1);
        }
        run_against_the_model(plain);

        int pipe_fds[2];
        if (::pipe(pipe_fds) != 0 || ::dup2(pipe_fds[1], STDOUT_FILENO) < 0) std::_Exit(2);
        ::close(pipe_fds[0]);  // the reader is gone before the first row
        ::close(pipe_fds[1]);
        MonitorOptions options;
        options.log_path = "-";
        MonitorHarness piped(12 * 3600.0, options);
        run_against_the_model(piped);

        const std::string said = piped.errors.str();
        std::fputs(said.c_str(), stderr);
        const std::string failure = "cannot write the data log on standard output";
        const std::size_t first = said.find(failure);
        const bool said_once =
            first != std::string::npos && said.find(failure, first + 1) == std::string::npos;
        const std::string difference = testing::first_difference(plain, piped);
        std::fputs(difference.c_str(), stderr);
        const bool drew = piped.monitor.reports_drawn == plain.monitor.reports_drawn &&
                          piped.monitor.reports_drawn > 20;
        std::_Exit(said_once && difference.empty() && drew ? 0 : 3);
    };
    EXPECT_EXIT(run(), ::testing::ExitedWithCode(0),
                "cannot write the data log on standard output \\(Broken pipe\\)");
}

}  // namespace
}  // namespace rivo
