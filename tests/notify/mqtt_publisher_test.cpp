// The publisher against a real broker (mosquitto on a loopback port), read back with
// mosquitto_sub: what is retained, what is sent as it happens, and what a broker that is
// down, goes away or comes back leads to.
#include "notify/mqtt_publisher.hpp"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <sstream>
#include <thread>

#include "screen/screen.hpp"
#include "tests/support/mqtt_broker.hpp"
#include "tests/support/sample_report.hpp"

namespace rivo::notify {
namespace {

using testing::MqttBroker;
using testing::MqttSubscription;

constexpr double kWait_s = 10;

MqttSettings settings_for(const MqttBroker& broker) {
    MqttSettings settings;
    settings.target.host = "127.0.0.1";
    settings.target.port = broker.port();
    settings.version = "9.9";
    return settings;
}

StatusReport report(long long number, int lock_code, double host_utc_s, bool complete = true) {
    StatusReport r = testing::sample_report(lock_code);
    r.number = number;
    r.host_utc_s = host_utc_s;
    r.complete = complete;
    return r;
}

analysis::Event event(const char* name, long long number) {
    analysis::Event e;
    e.name = name;
    e.report = number;
    e.message = std::string(name) + " message";
    return e;
}

bool eventually(const std::function<bool()>& condition, double timeout_s = kWait_s) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeout_s);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

struct Publisher {
    explicit Publisher(MqttSettings settings) : publisher(std::move(settings), errors) {}
    std::ostringstream errors;
    Screen screen;
    MqttPublisher publisher;
    void publish(const StatusReport& r) { publisher.publish(r, screen); }
    // What the detector says, then a pass of the main loop.
    void live(const analysis::Liveness& now) {
        publisher.on_liveness(now);
        publisher.on_pass(State{});
    }
    // What the client said so far (it is written at the next pass, report or event).
    std::string said() {
        publisher.on_event(event("note_flush", 0));
        return errors.str();
    }
};

TEST(MqttPublisher, RetainsStateDiscoveryAndAvailabilityAndSendsEvents) {
    MqttBroker broker;
    broker.start();
    MqttSubscription events(broker.port(), "rivo/lab/event");
    Publisher p(settings_for(broker));
    p.publisher.on_event(event("started", 0));  // before the name is known: held
    p.publisher.start("lab");
    ASSERT_TRUE(broker.wait_retained("rivo/lab/availability", "online", kWait_s));
    ASSERT_TRUE(broker.wait_retained("homeassistant/binary_sensor/rivo_lab/locked/config",
                                     R"("state_topic":"rivo/lab/state")", kWait_s));

    p.publish(report(1, 4, 1000));
    ASSERT_TRUE(broker.wait_retained("rivo/lab/state", R"("reports":1,)", kWait_s));
    // A reply without a whole status screen is no state: the retained one stays.
    p.publish(report(2, 0, 1006, false));
    p.publish(report(3, 2, 1012));
    analysis::Liveness live;
    live.started_utc_s = 990;
    live.answering = true;
    live.last_whole_report_utc_s = 1018;
    live.holdover_s = 6;
    live.silence_limit_s = 60;
    live.update_interval_s = 12;
    p.publisher.on_liveness(live);
    p.publish(report(4, 2, 1018));
    ASSERT_TRUE(broker.wait_retained("rivo/lab/state", R"("reports":4,)", kWait_s));
    const std::string state = *broker.retained("rivo/lab/state");
    // The /status.json document, with what the detector says now.
    EXPECT_EQ(
        state.rfind(R"({"reports":4,"last_report_utc":"1970-01-01T00:16:58.000Z",)"
                    R"("port_open":true,"receiver_answering":true,"silent_since_utc":null,)"
                    R"("port_closed_since_utc":null,"started_utc":"1970-01-01T00:16:30.000Z",)"
                    R"("holdover_s":6,"silence_limit_s":60,"update_interval_s":12,)"
                    R"("last_report":{"host_time_utc":)",
                    0),
        0u)
        << state;
    EXPECT_NE(state.find(R"("lock_code":2,"lock_word":"HOLD",)"), std::string::npos) << state;
    EXPECT_EQ(state.back(), '}');
    EXPECT_TRUE(broker.wait_retained("rivo/lab/receiver_availability", "online", kWait_s));

    p.publisher.on_event(event("lock_lost", 3));
    ASSERT_TRUE(events.wait_for(R"("event":"lock_lost")", kWait_s));
    const std::vector<std::string> lines = events.lines();
    ASSERT_GE(lines.size(), 2u);
    // The events file's object, naming the receiver: the one made before the name was known too.
    EXPECT_EQ(lines[0].rfind(R"(rivo/lab/event {"time":"1970-01-01T00:00:00.000Z",)", 0), 0u)
        << lines[0];
    EXPECT_NE(lines[0].find(R"("receiver":"lab","event":"started",)"), std::string::npos)
        << lines[0];

    p.publisher.stop(2);
    EXPECT_TRUE(broker.wait_retained("rivo/lab/availability", "offline", kWait_s));
}

// The state follows what the detector says between reports too: a silence, a port gone and
// back, each sent at the next pass, the receiver's availability before the state.
TEST(MqttPublisher, EveryChangeOfAnsweringOrThePortIsSentAtTheNextPassWithoutAReport) {
    MqttBroker broker;
    broker.start();
    MqttSubscription seen(broker.port(), "rivo/lab/+");
    MqttSettings settings = settings_for(broker);
    settings.view_url = "http://rack:9100/";
    Publisher p(settings);
    analysis::Liveness live;
    live.started_utc_s = 1000;
    live.silent_since_utc_s = 1000;
    live.silence_limit_s = 60;
    p.publisher.on_liveness(live);
    p.publisher.start("lab");
    // From the start: not answering yet, no report, where the view is.
    p.publisher.on_pass(State{});
    ASSERT_TRUE(broker.wait_retained("rivo/lab/state", R"("receiver_answering":false,)", kWait_s));
    EXPECT_NE(broker.retained("rivo/lab/state")
                  ->find(R"("view_url":"http://rack:9100/","last_report":null})"),
              std::string::npos)
        << *broker.retained("rivo/lab/state");
    ASSERT_TRUE(broker.wait_retained("rivo/lab/receiver_availability", "offline", kWait_s));

    live.answering = true;
    live.silent_since_utc_s = analysis::Liveness::kNever;
    live.last_whole_report_utc_s = 1006;
    p.publisher.on_liveness(live);
    p.publish(report(1, 4, 1006));  // the report that made the change: one state
    ASSERT_TRUE(broker.wait_retained("rivo/lab/receiver_availability", "online", kWait_s));
    p.publisher.on_pass(State{});

    live.answering = false;
    live.silent_since_utc_s = 1006;
    p.live(live);
    ASSERT_TRUE(broker.wait_retained("rivo/lab/state",
                                     R"("silent_since_utc":"1970-01-01T00:16:46.000Z",)", kWait_s));
    live.port_open = false;
    live.port_closed_since_utc_s = 1100;
    p.live(live);
    ASSERT_TRUE(broker.wait_retained("rivo/lab/state", R"("port_open":false,)", kWait_s));
    live.holdover_s = 30;  // no fact changed: nothing is sent until a report
    p.live(live);
    p.publisher.on_event(event("marker", 0));  // after all the above, on the same connection
    ASSERT_TRUE(seen.wait_for(R"("event":"marker")", kWait_s));

    const std::vector<std::string> lines = seen.lines();
    std::vector<std::string> kinds;
    for (const std::string& line : lines) {
        if (line.rfind("rivo/lab/receiver_availability ", 0) == 0) kinds.push_back(line.substr(9));
        if (line.rfind("rivo/lab/state ", 0) == 0)
            kinds.push_back(
                line.find(R"("port_open":false)") != std::string::npos           ? "state port gone"
                : line.find(R"("receiver_answering":true)") != std::string::npos ? "state answering"
                                                                                 : "state silent");
        // A state sent as the connection came up may come twice: once is what counts.
        if (kinds.size() > 1 && kinds.back() == kinds[kinds.size() - 2]) kinds.pop_back();
    }
    EXPECT_EQ(kinds, (std::vector<std::string>{"receiver_availability offline", "state silent",
                                               "receiver_availability online", "state answering",
                                               "receiver_availability offline", "state silent",
                                               "state port gone"}))
        << ::testing::PrintToString(lines);
    p.publisher.stop(2);
}

TEST(MqttPublisher, ABrokerDownAtStartOrGoneAndBackGetsAvailabilityDiscoveryAndStateAgain) {
    MqttBroker broker;
    MqttSettings settings = settings_for(broker);
    settings.prefix = "site/receiver";
    Publisher p(settings);
    p.publisher.start("roof");
    p.publish(report(1, 4, 2000));  // nowhere to go yet
    p.publisher.on_event(event("lock_lost", 1));
    EXPECT_TRUE(eventually([&] {
        return p.said().find("MQTT: cannot reach broker 127.0.0.1:") != std::string::npos;
    }));

    broker.start();
    MqttSubscription events(broker.port(), "site/receiver/event");
    ASSERT_TRUE(broker.wait_retained("site/receiver/state", R"("reports":1,)", 40));
    EXPECT_TRUE(broker.wait_retained("site/receiver/availability", "online", kWait_s));
    EXPECT_TRUE(broker.wait_retained("homeassistant/sensor/rivo_roof/holdover/config", "duration",
                                     kWait_s));
    // The event made while there was no broker was held and sent once there was one.
    EXPECT_TRUE(events.wait_for(R"("event":"lock_lost")", kWait_s));

    // A broker restarted keeps nothing: what it holds again came from the monitor.
    broker.stop();
    p.publish(report(2, 4, 2006));
    broker.start();
    ASSERT_TRUE(broker.wait_retained("site/receiver/state", R"("reports":2,)", 40));
    EXPECT_TRUE(broker.wait_retained("site/receiver/availability", "online", kWait_s));
    EXPECT_TRUE(broker.wait_retained("homeassistant/binary_sensor/rivo_roof/locked/config",
                                     "rivo_roof_locked", kWait_s));
    const std::string said = p.said();
    EXPECT_NE(said.find("MQTT: connection to broker 127.0.0.1:"), std::string::npos) << said;
    EXPECT_NE(said.find(" lost; trying again"), std::string::npos) << said;
}

// A receiver that never answers brings no report and no event: the passes write what the
// client says.
TEST(MqttPublisher, ABrokerOutOfReachIsSaidAtAPassWithoutAReport) {
    MqttBroker broker;  // never started
    Publisher p(settings_for(broker));
    p.publisher.start("lab");
    EXPECT_TRUE(eventually([&] {
        p.publisher.on_pass(State{});
        return p.errors.str().find("MQTT: cannot reach broker 127.0.0.1:") != std::string::npos;
    })) << p.errors.str();
}

TEST(MqttPublisher, LogsInWithUserAndPasswordAndSaysOnceWhenRefused) {
    MqttBroker broker(MqttBroker::Account{"rivo", "s3cret word"});
    broker.start();
    MqttSettings right = settings_for(broker);
    right.target.user = "rivo";
    right.password = "s3cret word";
    Publisher good(right);
    good.publisher.start("lab");
    good.publish(report(1, 4, 3000));
    EXPECT_TRUE(broker.wait_retained("rivo/lab/availability", "online", kWait_s));

    MqttSettings wrong = right;
    wrong.password = "guess";
    wrong.prefix = "other";
    Publisher bad(wrong);
    bad.publisher.start("lab2");
    EXPECT_TRUE(eventually([&] { return bad.said().find("refused") != std::string::npos; }));
    std::this_thread::sleep_for(std::chrono::seconds(4));  // a few attempts more
    const std::string said = bad.said();
    const auto first = said.find("refused the connection");
    EXPECT_EQ(said.find("refused the connection", first + 1), std::string::npos) << said;
    EXPECT_EQ(said.find("cannot reach"), std::string::npos) << said;
    EXPECT_FALSE(broker.retained("other/availability", 1));
}

TEST(MqttPublisher, TalksTlsCheckingTheBrokersCertificateAgainstTheCaFile) {
    MqttBroker broker(std::nullopt, true);
    broker.start();
    MqttSettings trusted = settings_for(broker);
    trusted.cafile = broker.ca_file();
    Publisher good(trusted);
    good.publisher.start("lab");
    good.publish(report(1, 4, 4000));
    EXPECT_TRUE(broker.wait_retained("rivo/lab/state", R"("reports":1,)", kWait_s));

    // A broker whose certificate the CA did not sign is never talked to.
    MqttSettings other = trusted;
    other.cafile = broker.other_ca_file();
    other.prefix = "other";
    Publisher refused(other);
    refused.publisher.start("lab2");
    refused.publish(report(1, 4, 4000));
    EXPECT_TRUE(eventually([&] {
        return refused.said().find("cannot reach broker") != std::string::npos;
    })) << refused.said();
    EXPECT_FALSE(broker.retained("other/availability", 1));
}

// Each way TLS goes wrong is said as what it is, not as "a TLS error".
TEST(MqttPublisher, SaysWhyATlsConnectionFailed) {
    MqttBroker tls_broker(std::nullopt, true);
    tls_broker.start();
    MqttBroker plain_broker;
    plain_broker.start();
    const struct {
        const char* what;
        const MqttBroker& broker;
        std::string cafile;
        const char* host;
        const char* said;
    } cases[] = {
        {"a CA that signed nothing of the broker's", tls_broker, tls_broker.other_ca_file(),
         "127.0.0.1", "the broker's certificate is not trusted by the CA file"},
        {"a certificate for another name", tls_broker, tls_broker.ca_file(), "localhost",
         "the broker's certificate is not for this host name"},
        {"a port without TLS", plain_broker, tls_broker.ca_file(), "127.0.0.1",
         "the broker does not speak TLS on this port"},
    };
    for (const auto& c : cases) {
        MqttSettings settings = settings_for(c.broker);
        settings.cafile = c.cafile;
        settings.target.host = c.host;
        Publisher p(settings);
        p.publisher.start("lab");
        EXPECT_TRUE(eventually([&] { return p.said().find(c.said) != std::string::npos; }))
            << c.what << ": " << p.said();
    }
}

// A listener that takes the connection and never says a word: the client gives up on it after
// the answer's limit and says so, instead of an unknown error.
TEST(MqttClient, SaysABrokerThatTookTheConnectionAndNeverAnswered) {
    for (const bool tls : {false, true}) {
        SCOPED_TRACE(tls ? "over TLS" : "plain");
        const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        ASSERT_GE(listener, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        ASSERT_EQ(::listen(listener, 4), 0);
        socklen_t length = sizeof address;
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
        MqttClient::Connection connection;
        connection.host = "127.0.0.1";
        connection.port = ntohs(address.sin_port);
        connection.client_id = "silent-test";
        connection.answer_limit_s = 0.5;
        MqttBroker certificates(std::nullopt, tls);  // only its CA file, for TLS
        if (tls) connection.cafile = certificates.ca_file();
        MqttClient client(connection, [] { return std::vector<MqttMessage>{}; });
        client.start();
        std::string said;
        EXPECT_TRUE(eventually([&] {
            for (const MqttClient::Note& note : client.take_notes()) {
                said += note.text + "\n";
                EXPECT_EQ(note.priority, Priority::warning) << note.text;
            }
            return said.find("took the connection but did not answer it within 0.5 s") !=
                   std::string::npos;
        })) << said;
        client.stop(nullptr, 0);
        ::close(listener);
    }
}

TEST(MqttPublisher, ACaFileThatCannotBeReadIsRefusedBeforeAnythingStarts) {
    MqttSettings settings;
    settings.target.host = "127.0.0.1";
    settings.cafile = "/nonexistent/ca.pem";
    std::ostringstream errors;
    EXPECT_THROW(MqttPublisher(settings, errors), std::runtime_error);
}

}  // namespace
}  // namespace rivo::notify
