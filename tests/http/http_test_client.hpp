#pragma once

// A raw-socket client for the HTTP view's tests: every byte sent is the test's own, every
// byte received is looked at, so what the server does with a connection can be seen whole.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/serial_line.hpp"

namespace rivo::http::http_client {

// Only the port flag of a line is looked at by the view.
class PortFlag : public SerialLine {
  public:
    void open(const std::string&) override {}
    std::size_t bytes_waiting() override { return 0; }
    unsigned char read() override { return 0; }
    void write(std::string_view) override {}
    void set_wake(std::function<void()>, std::vector<std::string>) override {}
    void close() override {}
    bool connected() const override { return present.load(); }
    std::atomic<bool> present{true};
};

// A connection to the view on loopback; -1 when it cannot be had.
inline int connect_to(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

inline void send_all(int fd, const std::string& bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) break;
        sent += static_cast<std::size_t>(n);
    }
}

// Receives with a patience of timeout_s for each read.
inline void set_patience(int fd, double timeout_s) {
    timeval patience{};
    patience.tv_sec = static_cast<time_t>(timeout_s);
    patience.tv_usec =
        static_cast<suseconds_t>((timeout_s - static_cast<double>(patience.tv_sec)) * 1e6);
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
}

// Everything until the server closes (or until a read finds nothing for timeout_s); closed
// tells which.
inline std::string read_to_end(int fd, double timeout_s = 10, bool* closed = nullptr) {
    set_patience(fd, timeout_s);
    std::string answer;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) {
            if (closed) *closed = n == 0 || errno == ECONNRESET;
            break;
        }
        answer.append(buffer, static_cast<std::size_t>(n));
    }
    return answer;
}

// One request on a fresh connection, answered and closed: what came back.
inline std::string talk(int port, const std::string& request) {
    const int fd = connect_to(port);
    if (fd < 0) return "connect failed";
    send_all(fd, request);
    std::string answer = read_to_end(fd);
    ::close(fd);
    return answer;
}

inline std::string body_of(const std::string& answer) {
    const std::size_t end = answer.find("\r\n\r\n");
    return end == std::string::npos ? "" : answer.substr(end + 4);
}

// The whole answers one after another in what a connection received, each a head and the
// body its Content-Length gives; what follows them (a cut answer) goes to rest.
inline std::vector<std::string> whole_answers(const std::string& received,
                                              std::string* rest = nullptr) {
    std::vector<std::string> answers;
    std::size_t at = 0;
    for (;;) {
        const std::size_t end = received.find("\r\n\r\n", at);
        if (end == std::string::npos) break;
        std::size_t length = 0;
        const std::size_t field = received.find("Content-Length: ", at);
        if (field != std::string::npos && field < end)
            length = std::strtoul(received.c_str() + field + 16, nullptr, 10);
        if (end + 4 + length > received.size()) break;
        answers.push_back(received.substr(at, end + 4 + length - at));
        at = end + 4 + length;
    }
    if (rest) *rest = received.substr(at);
    return answers;
}

// Reads until count whole answers have come, the server closed, or nothing came for
// timeout_s; closed tells whether it closed, rest what came beyond the whole answers.
inline std::vector<std::string> read_answers(int fd, std::size_t count, double timeout_s = 10,
                                             bool* closed = nullptr, std::string* rest = nullptr) {
    set_patience(fd, timeout_s);
    std::string received;
    char buffer[65536];
    if (closed) *closed = false;
    for (;;) {
        if (whole_answers(received).size() >= count) break;
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) {
            if (closed) *closed = n == 0 || errno == ECONNRESET;
            break;
        }
        received.append(buffer, static_cast<std::size_t>(n));
    }
    return whole_answers(received, rest);
}

}  // namespace rivo::http::http_client
