#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/priority_lines.hpp"
#include "notify/mqtt_message.hpp"

namespace rivo::notify {

// An MQTT connection kept up by a thread of its own: it connects, and when the broker cannot
// be reached, refuses or goes away, tries again after 1 s, 2 s, 4 s ... up to 30 s, for as
// long as the client lives. No call from the main loop waits for the network: publish() hands
// the message to that thread (or holds it while there is no connection) and returns. A reader
// (rivo-fleet) names topic filters to subscribe to on every connection; the thread keeps what
// comes on them for the main thread to take, and wakes it.
class MqttClient {
  public:
    struct Connection {
        std::string host;
        int port = 1883;
        std::string user;                     // empty: none
        std::optional<std::string> password;  // sent only with a user
        std::string cafile;                   // TLS with the broker's certificate checked
                                              // against it; empty: no TLS
        std::string client_id;
        MqttMessage will;  // what the broker publishes when the connection dies unannounced
        // Topic filters subscribed to (QoS 1) on every connection; none: a publisher only.
        std::vector<std::string> subscriptions;
        // How long a broker that took the connection has to answer it before the attempt is
        // given up and tried again.
        double answer_limit_s = 10;
    };
    // What to send first on every new connection (availability, discovery, the latest state),
    // asked on the client's thread.
    using OnConnect = std::function<std::vector<MqttMessage>()>;

    // Sets the connection up without touching the network; throws std::runtime_error with a
    // one-line reason when it cannot be (a CA file that cannot be read).
    MqttClient(const Connection& connection, OnConnect on_connect);
    ~MqttClient();  // stop(nullptr, 0) when not stopped
    MqttClient(const MqttClient&) = delete;
    MqttClient& operator=(const MqttClient&) = delete;

    // Starts the thread, which makes the first connection.
    void start();

    // Hands the message over. Without a connection it is dropped, or, with hold, kept (the
    // oldest 100) and sent after the ones of the next connection. False when not sent now.
    bool publish(const MqttMessage& message, bool hold = false);
    bool connected() const;

    // Sends last (when connected) and waits up to grace_s for it to leave, then disconnects
    // and ends the thread. A thread still inside a connection attempt after that is left to
    // end by itself, owning what it uses.
    void stop(const MqttMessage* last, double grace_s);

    // What the client has to say since the last call (connected, refused, lost, messages
    // dropped), one line each with its priority, for the main thread to write.
    struct Note {
        Priority priority;
        std::string text;
    };
    std::vector<Note> take_notes();

    // Messages dropped while there was no connection, since start.
    long long dropped() const;

    // What a reader calls, on the client's thread, each time a message has come (before
    // start()); it must not wait.
    void on_received(std::function<void()> wake);
    // The messages come on the subscriptions since the last call, in the order they came;
    // retain is set on those the broker kept and sent because of the subscription.
    std::vector<MqttMessage> take_received();
    // Whether the broker has taken this connection's subscriptions.
    bool subscribed() const;
    // Connection attempts that failed (unreachable, refused, lost), since start.
    long long failures() const;
    // Messages dropped because kReceivedMessages were waiting to be taken, since start.
    long long received_dropped() const;

    static constexpr std::size_t kHeldMessages = 100;
    static constexpr std::size_t kReceivedMessages = 50000;

    struct Session;  // what the thread and the client share

  private:
    std::shared_ptr<Session> session_;
    bool started_ = false, stopped_ = false;
};

// Why a TLS handshake failed, from what libmosquitto logged of it (OpenSSL's reasons): the
// certificate not trusted, not for the host name, or no TLS at all on the port.
std::string tls_failure_text(const std::string& log);

}  // namespace rivo::notify
