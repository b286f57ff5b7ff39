// The whole monitor with --mqtt, as rivo-monitor builds it from the options: the password's
// file read at start, and a file that cannot be read ending the start before the port.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "sim/receiver.hpp"
#include "tests/support/monitor_harness.hpp"
#include "tests/support/mqtt_broker.hpp"
#include "tests/support/sim_link.hpp"

namespace rivo {
namespace {

namespace fs = std::filesystem;
using testing::MonitorHarness;

// The name set here becomes the middle part of the topic, so the state is published under
// rivo/lab/state.
MonitorOptions mqtt_options(int port, const std::string& user) {
    MonitorOptions options;
    options.mqtt = notify::MqttTarget{user, "127.0.0.1", port};
    options.name = "lab";
    return options;
}

TEST(MonitorMqtt, LogsInWithThePasswordFilesFirstLine) {
    testing::MqttBroker broker(testing::MqttBroker::Account{"rivo", "line one"});
    broker.start();
    const fs::path file =
        fs::temp_directory_path() / ("rivo-mqtt-pw-" + std::to_string(::getpid()));
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // harness below reads it. The broker's password is "line one": a login that kept the CR, or
    // went on to the second line, would not match.
    std::ofstream(file) << "line one\r\nline two\n";  // a file written on another system too
    MonitorOptions options = mqtt_options(broker.port(), "rivo");
    options.mqtt_password_file = file.string();
    {
        MonitorHarness h(12 * 3600.0, options);
        h.write_settings("1", "9600", 12, 0.05);
        testing::SimLink link(h.serial, h.clock, sim::ReceiverConfig{});
        ASSERT_EQ(h.run_until(40), MonitorHarness::kStopped) << h.errors.str();
        // The run above passes in fake time, while the broker and its client work in real time, so
        // the retained state may arrive only after the run has ended.
        EXPECT_TRUE(broker.wait_retained("rivo/lab/state", "\"last_report\":{", 10));
        EXPECT_TRUE(h.outputs.stop_within(5));
    }
    fs::remove(file);
}

// No broker is started here: the harness's constructor has to throw before a connection matters.
TEST(MonitorMqtt, AFileThatCannotBeReadEndsTheStartWithItsNameAndWhy) {
    MonitorOptions no_password = mqtt_options(1883, "rivo");
    no_password.mqtt_password_file = "/nonexistent/password";
    MonitorOptions no_ca = mqtt_options(8883, "");
    no_ca.mqtt_cafile = "/nonexistent/ca.pem";
    for (const auto& [options, says] :
         {std::pair{no_password,
                    "cannot read the MQTT password file /nonexistent/password "
                    "(No such file or directory)"},
          std::pair{no_ca,
                    "cannot read the MQTT CA file /nonexistent/ca.pem (No such file or "
                    "directory)"}}) {
        // Reaching the line after the constructor means nothing was thrown, which is itself the
        // failure.
        try {
            MonitorHarness h(12 * 3600.0, options);
            ADD_FAILURE() << "started with " << says;
        } catch (const std::runtime_error& error) {
            // The whole text is compared, so the path and the system's reason must both be there.
            EXPECT_EQ(std::string(error.what()), says);
        }
    }
}

}  // namespace
}  // namespace rivo
