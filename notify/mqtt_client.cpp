#include "notify/mqtt_client.hpp"

#include <mosquitto.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <utility>

#include "notify/mqtt_target.hpp"

namespace rivo::notify {

namespace {

constexpr int kKeepalive_s = 30;
constexpr double kFirstRetry_s = 1;
constexpr double kLongestRetry_s = 30;
// The loop wakes for what is handed to it and for the network; this only bounds its sleep, for
// the keepalive's ping (which it sends well within kKeepalive_s).
constexpr int kLoopTimeout_ms = 5000;
constexpr int kStopWait_ms = 1000;

void initialise_library_once() {
    static std::once_flag once;
    std::call_once(once, [] { mosquitto_lib_init(); });
}

}  // namespace

std::string tls_failure_text(const std::string& log) {
    const auto has = [&log](const char* text) { return log.find(text) != std::string::npos; };
    if (has("host name verification failed"))
        return "TLS: the broker's certificate is not for this host name";
    if (has("certificate verify failed"))
        return "TLS: the broker's certificate is not trusted by the CA file";
    if (has("wrong version number") || has("unexpected eof") || has("packet length too long") ||
        has("record layer failure") || has("http request") || has("unknown protocol"))
        return "TLS: the broker does not speak TLS on this port";
    // OpenSSL's first reason, as libmosquitto logged it: "OpenSSL Error[0]: error:...:reason".
    const std::size_t line_end = log.find('\n');
    const std::string first = log.substr(0, line_end);
    const std::size_t reason = first.rfind(':');
    if (reason != std::string::npos && reason + 1 < first.size())
        return "TLS handshake failed: " + first.substr(reason + 1);
    return "TLS handshake failed, with no reason given; is the broker speaking TLS on this port?";
}

struct MqttClient::Session {
    Connection connection;
    std::string where;  // host:port, for the notes
    mosquitto* client = nullptr;

    std::mutex mutex;
    std::condition_variable changed;
    OnConnect on_connect;
    bool connected = false;
    bool accepted = false;  // a connection was accepted since the last failure was noted
    bool refused = false;   // the broker answered, and said no (noted when it did)
    bool stopping = false;
    bool ended = false;  // the thread is done with the client
    std::deque<MqttMessage> held;
    long long dropped = 0;
    bool said_dropping = false;
    std::vector<Note> notes;
    std::string last_problem;  // said once until it changes or a connection is made
    // What libmosquitto logged of the last TLS handshake (OpenSSL's reasons), to say why it
    // failed.
    std::string tls_log;
    int last_mid = -1;
    bool last_left = false;
    // A reader's: what came on the subscriptions, and whether they were taken.
    std::function<void()> wake;
    std::vector<MqttMessage> received;
    long long received_dropped = 0;
    int last_subscribe_mid = -1;
    bool subscribed = false;
    long long failures = 0;

    ~Session() {
        if (client != nullptr) mosquitto_destroy(client);
    }

    // Under the lock.
    void note(Priority priority, const std::string& line) {
        notes.push_back({priority, "MQTT: " + line});
    }
    void note_problem(const std::string& problem) {
        if (problem == last_problem) return;
        last_problem = problem;
        note(Priority::warning, problem + "; trying again");
    }
    bool send(const MqttMessage& m, int* mid = nullptr) {
        return mosquitto_publish(client, mid, m.topic.c_str(), static_cast<int>(m.payload.size()),
                                 m.payload.data(), m.qos, m.retain) == MOSQ_ERR_SUCCESS;
    }

    void run();
};

namespace {

MqttClient::Session& session_of(void* data) {
    return *static_cast<MqttClient::Session*>(data);
}

void on_connect(mosquitto*, void* data, int code) {
    MqttClient::Session& s = session_of(data);
    std::lock_guard lock(s.mutex);
    if (code != 0) {
        s.refused = true;
        s.note_problem("broker " + s.where + " refused the connection (" +
                       mosquitto_connack_string(code) + ")");
        return;
    }
    s.connected = true;
    s.accepted = true;
    s.last_problem.clear();
    s.note(Priority::info, "connected to broker " + s.where);
    if (s.on_connect) {
        for (const MqttMessage& m : s.on_connect()) s.send(m);
    }
    while (!s.held.empty()) {
        s.send(s.held.front());
        s.held.pop_front();
    }
    s.said_dropping = false;
    s.subscribed = false;
    for (const std::string& filter : s.connection.subscriptions) {
        int mid = -1;
        if (mosquitto_subscribe(s.client, &mid, filter.c_str(), 1) == MOSQ_ERR_SUCCESS)
            s.last_subscribe_mid = mid;
        else
            s.note(Priority::warning, "cannot subscribe to " + filter);
    }
}

void on_disconnect(mosquitto*, void* data, int) {
    MqttClient::Session& s = session_of(data);
    std::lock_guard lock(s.mutex);
    s.connected = false;
    s.subscribed = false;
}

void on_subscribe(mosquitto*, void* data, int mid, int count, const int* granted) {
    MqttClient::Session& s = session_of(data);
    std::function<void()> wake;
    {
        std::lock_guard lock(s.mutex);
        for (int i = 0; i < count; ++i)
            if (granted[i] > 2) s.note(Priority::warning, "the broker refused a subscription");
        if (mid != s.last_subscribe_mid) return;
        s.subscribed = true;
        wake = s.wake;
    }
    if (wake) wake();
}

void on_message(mosquitto*, void* data, const mosquitto_message* message) {
    MqttClient::Session& s = session_of(data);
    std::function<void()> wake;
    {
        std::lock_guard lock(s.mutex);
        if (s.received.size() >= MqttClient::kReceivedMessages) {
            if (s.received_dropped++ == 0)
                s.note(Priority::warning, "messages come faster than they are read: dropping the newest");
            return;
        }
        MqttMessage m;
        m.topic = message->topic != nullptr ? message->topic : "";
        if (message->payload != nullptr && message->payloadlen > 0)
            m.payload.assign(static_cast<const char*>(message->payload),
                             static_cast<std::size_t>(message->payloadlen));
        m.qos = message->qos;
        m.retain = message->retain;
        s.received.push_back(std::move(m));
        wake = s.wake;
    }
    if (wake) wake();
}

void on_publish(mosquitto*, void* data, int mid) {
    MqttClient::Session& s = session_of(data);
    std::lock_guard lock(s.mutex);
    if (mid == s.last_mid) {
        s.last_left = true;
        s.changed.notify_all();
    }
}

void on_log(mosquitto*, void* data, int level, const char* text) {
    if (level != MOSQ_LOG_ERR || text == nullptr) return;
    MqttClient::Session& s = session_of(data);
    std::lock_guard lock(s.mutex);
    if (s.tls_log.size() < 4096) s.tls_log += std::string(text) + '\n';
}

std::string failure_text(int code, int error_number, const std::string& tls_log) {
    if (code == MOSQ_ERR_ERRNO) return std::strerror(error_number);
    if (code == MOSQ_ERR_TLS) return tls_failure_text(tls_log);
    return mosquitto_strerror(code);
}

}  // namespace

void MqttClient::Session::run() {
    double retry_s = kFirstRetry_s;
    bool first = true;
    for (;;) {
        {
            std::lock_guard lock(mutex);
            if (stopping) break;
            tls_log.clear();
        }
        errno = 0;
        int code = first ? mosquitto_connect(client, connection.host.c_str(), connection.port,
                                             kKeepalive_s)
                         : mosquitto_reconnect(client);
        first = false;
        const int connect_errno = errno;
        bool unanswered = false;
        if (code == MOSQ_ERR_SUCCESS) {
            // After a stop the loop runs on until the disconnect has gone out (the broker
            // would otherwise publish the last will), a few rounds at most.
            int rounds_after_stop = 0;
            const auto asked = std::chrono::steady_clock::now();
            // The loop looks at the clock often enough to keep the answer's limit.
            const int answer_wait_ms =
                static_cast<int>(std::clamp(connection.answer_limit_s * 250, 10.0, 5000.0));
            for (;;) {
                code = mosquitto_loop(client, std::min(kLoopTimeout_ms, answer_wait_ms), 1);
                if (code != MOSQ_ERR_SUCCESS) break;
                std::lock_guard lock(mutex);
                if (stopping && ++rounds_after_stop > 3) break;
                // A broker that took the connection and never answers it: given up on, and
                // said as what it is.
                if (!accepted && !refused && !stopping &&
                    std::chrono::steady_clock::now() - asked >
                        std::chrono::duration<double>(connection.answer_limit_s)) {
                    unanswered = true;
                    break;
                }
            }
            if (unanswered) mosquitto_disconnect(client);
        }
        std::unique_lock lock(mutex);
        connected = false;
        if (stopping) break;
        ++failures;
        if (unanswered) {
            char limit[32];
            std::snprintf(limit, sizeof limit, "%g", connection.answer_limit_s);
            note_problem("broker " + where + " took the connection but did not answer it within " +
                         limit + " s");
        } else if (accepted) {
            retry_s = kFirstRetry_s;
            accepted = false;
            note_problem("connection to broker " + where + " lost");
        } else if (!std::exchange(refused, false)) {
            note_problem("cannot reach broker " + where + " (" +
                         failure_text(code, connect_errno, tls_log) + ")");
        }
        changed.wait_for(lock, std::chrono::duration<double>(retry_s), [this] { return stopping; });
        retry_s = std::min(retry_s * 2, kLongestRetry_s);
    }
    std::lock_guard lock(mutex);
    ended = true;
    changed.notify_all();
}

MqttClient::MqttClient(const Connection& connection, OnConnect on_connect)
    : session_(std::make_shared<Session>()) {
    initialise_library_once();
    Session& s = *session_;
    s.connection = connection;
    s.where = host_port_text(connection.host, connection.port);
    s.on_connect = std::move(on_connect);
    s.client = mosquitto_new(connection.client_id.c_str(), true, &s);
    if (s.client == nullptr) throw std::runtime_error("cannot set up the MQTT client");
    mosquitto_threaded_set(s.client, true);
    mosquitto_connect_callback_set(s.client, notify::on_connect);
    mosquitto_disconnect_callback_set(s.client, on_disconnect);
    mosquitto_publish_callback_set(s.client, on_publish);
    mosquitto_subscribe_callback_set(s.client, on_subscribe);
    mosquitto_message_callback_set(s.client, on_message);
    mosquitto_log_callback_set(s.client, on_log);
    const MqttMessage& will = connection.will;
    if (!will.topic.empty() &&
        mosquitto_will_set(s.client, will.topic.c_str(), static_cast<int>(will.payload.size()),
                           will.payload.data(), will.qos, will.retain) != MOSQ_ERR_SUCCESS)
        throw std::runtime_error("cannot set the MQTT last will on " + will.topic);
    if (!connection.user.empty() &&
        mosquitto_username_pw_set(s.client, connection.user.c_str(),
                                  connection.password ? connection.password->c_str() : nullptr) !=
            MOSQ_ERR_SUCCESS)
        throw std::runtime_error("cannot use the MQTT user name " + connection.user);
    if (!connection.cafile.empty()) {
        const int code = mosquitto_tls_set(s.client, connection.cafile.c_str(), nullptr, nullptr,
                                           nullptr, nullptr);
        if (code != MOSQ_ERR_SUCCESS)
            throw std::runtime_error("cannot use " + connection.cafile +
                                     " as the MQTT CA file: " + mosquitto_strerror(code));
    }
}

MqttClient::~MqttClient() {
    stop(nullptr, 0);
}

void MqttClient::start() {
    if (started_) return;
    started_ = true;
    // The thread shares the session, so that one still connecting when the client goes can
    // end by itself.
    std::thread([session = session_] { session->run(); }).detach();
}

bool MqttClient::publish(const MqttMessage& message, bool hold) {
    Session& s = *session_;
    std::lock_guard lock(s.mutex);
    if (s.connected && s.send(message)) return true;
    if (!hold) return false;
    s.held.push_back(message);
    if (s.held.size() > kHeldMessages) {
        s.held.pop_front();
        ++s.dropped;
        if (!s.said_dropping) {
            s.said_dropping = true;
            s.note(Priority::warning,
                   "no connection to broker " + s.where + ": dropping the oldest events held");
        }
    }
    return false;
}

bool MqttClient::connected() const {
    std::lock_guard lock(session_->mutex);
    return session_->connected;
}

long long MqttClient::dropped() const {
    std::lock_guard lock(session_->mutex);
    return session_->dropped;
}

void MqttClient::on_received(std::function<void()> wake) {
    std::lock_guard lock(session_->mutex);
    session_->wake = std::move(wake);
}

std::vector<MqttMessage> MqttClient::take_received() {
    std::lock_guard lock(session_->mutex);
    return std::exchange(session_->received, {});
}

bool MqttClient::subscribed() const {
    std::lock_guard lock(session_->mutex);
    return session_->subscribed;
}

long long MqttClient::failures() const {
    std::lock_guard lock(session_->mutex);
    return session_->failures;
}

long long MqttClient::received_dropped() const {
    std::lock_guard lock(session_->mutex);
    return session_->received_dropped;
}

std::vector<MqttClient::Note> MqttClient::take_notes() {
    std::lock_guard lock(session_->mutex);
    return std::exchange(session_->notes, {});
}

void MqttClient::stop(const MqttMessage* last, double grace_s) {
    if (stopped_) return;
    stopped_ = true;
    Session& s = *session_;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(grace_s);
    {
        std::unique_lock lock(s.mutex);
        s.on_connect = nullptr;
        s.wake = nullptr;
        if (started_ && last != nullptr && s.connected && s.send(*last, &s.last_mid)) {
            s.changed.wait_until(lock, deadline, [&s] { return s.last_left; });
        }
        s.stopping = true;
        s.changed.notify_all();
    }
    if (!started_) return;
    mosquitto_disconnect(s.client);
    // The disconnect wakes the loop, which ends at once; a connection attempt under way may
    // take longer, and the thread then ends on its own, keeping the session until it does.
    std::unique_lock lock(s.mutex);
    s.changed.wait_for(lock, std::chrono::milliseconds(kStopWait_ms), [&s] { return s.ended; });
}

}  // namespace rivo::notify
