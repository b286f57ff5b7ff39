#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace rivo::testing {

// A real MQTT broker (Debian's mosquitto) on a free loopback port, for the tests of what the
// monitor publishes; read back with mosquitto_sub. Nothing persists: a broker started again
// holds no retained message until a client publishes one.
class MqttBroker {
  public:
    struct Account {
        std::string user, password;
    };
    // Picks the port and writes the configuration; starts nothing. Throws std::runtime_error
    // when a step fails, as start() does.
    // With tls, the broker speaks TLS only, with a certificate for 127.0.0.1 signed by a CA of
    // its own (ca_file()).
    explicit MqttBroker(std::optional<Account> account = std::nullopt, bool tls = false);
    ~MqttBroker();
    MqttBroker(const MqttBroker&) = delete;
    MqttBroker& operator=(const MqttBroker&) = delete;

    // Starts the broker and waits until it takes connections.
    void start();
    void stop();
    int port() const { return port_; }
    std::string ca_file() const { return folder_ + "/ca.crt"; }
    // A CA that signed nothing the broker shows.
    std::string other_ca_file() const { return folder_ + "/other-ca.crt"; }

    // The message retained on topic, as mosquitto_sub reads it; none within timeout_s: none.
    std::optional<std::string> retained(const std::string& topic, double timeout_s = 5) const;
    // Until a message is retained on topic whose payload holds text; false after timeout_s.
    bool wait_retained(const std::string& topic, const std::string& text, double timeout_s) const;

  private:
    std::string folder_;
    std::optional<Account> account_;
    bool tls_ = false;
    int port_ = 0;
    pid_t pid_ = -1;
};

// mosquitto_sub on a topic filter, in the background: every message it received, "TOPIC
// PAYLOAD" one a line.
class MqttSubscription {
  public:
    MqttSubscription(int port, const std::string& filter);
    ~MqttSubscription();
    MqttSubscription(const MqttSubscription&) = delete;
    MqttSubscription& operator=(const MqttSubscription&) = delete;

    std::vector<std::string> lines() const;
    // Until a line holds text; false after timeout_s.
    bool wait_for(const std::string& text, double timeout_s) const;

  private:
    std::string file_;
    pid_t pid_ = -1;
};

}  // namespace rivo::testing
