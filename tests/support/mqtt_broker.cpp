/*
 * Runs a real mosquitto on loopback for tests and looks at what it holds or passes on through the
 * mosquitto_sub client. Constructing a broker only writes its configuration, passwords and
 * certificates into a folder of its own; start() launches the process and returns once the port
 * answers. Retained messages are fetched by a short-lived client for each question, while a
 * subscription keeps one client running and rereads the file its output goes to. Child processes
 * are ended and waited for before their folders are removed.
 */
#include "tests/support/mqtt_broker.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace rivo::testing {

namespace {

namespace fs = std::filesystem;

// The port in address is left at 0, which makes the kernel choose a free one at bind; getsockname
// then reads it back. The socket is closed again so that the broker can listen there.
int free_loopback_port() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    return ntohs(address.sin_port);
}

// A bare TCP connect, with no MQTT or TLS exchange, so the same probe serves a broker with or
// without certificates or an account.
bool takes_connections(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return ok;
}

// Runs argv with standard output (and error) into a file; the child's pid.
pid_t spawn(const std::vector<std::string>& argv, const std::string& output) {
    // The parent returns at once with the pid and does not learn here whether the program could be
    // run. In the child, exec comes back only when it fails, so reaching the end means neither
    // place had the program, and it exits with 127. Opening the output with "w" empties it, so
    // each start begins a new log.
    const pid_t pid = ::fork();
    if (pid == 0) {
        std::FILE* out = std::fopen(output.c_str(), "w");
        if (out != nullptr) {
            ::dup2(::fileno(out), 1);
            ::dup2(::fileno(out), 2);
        }
        std::vector<char*> args;
        // The pointers refer to the strings in argv, which outlive the exec; the list must end
        // with a null pointer.
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        ::execvp(args[0], args.data());
        // Debian puts the broker in /usr/sbin, which a test's PATH may lack.
        const std::string in_sbin = "/usr/sbin/" + argv[0];
        ::execv(in_sbin.c_str(), args.data());
        ::_exit(127);
    }
    return pid;
}

void end(pid_t& pid) {
    // A pid of 0 or -1 given to kill would signal a whole group of processes instead of one child.
    // Setting pid to -1 below makes a second call do nothing, and waitpid leaves no zombie behind.
    if (pid <= 0) return;
    ::kill(pid, SIGTERM);
    ::waitpid(pid, nullptr, 0);
    pid = -1;
}

// Inside single quotes the shell takes everything literally except the quote itself, so each one
// closes the string, adds an escaped quote and opens it again: it's becomes 'it'\''s'.
std::string shell_quoted(const std::string& text) {
    std::string q = "'";
    for (const char c : text) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// The steady clock keeps deadlines right when the wall clock is set during a test.
double now_s() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::string unique_folder(const char* what) {
    static int count = 0;
    // The pid keeps parallel test processes apart and the counter keeps calls within one process
    // apart: the second call in process 4711, for "broker", gives rivo-broker-4711-2. What an
    // earlier process with the same pid may have left there is removed first.
    const fs::path folder =
        fs::temp_directory_path() / (std::string("rivo-") + what + "-" +
                                     std::to_string(::getpid()) + "-" + std::to_string(++count));
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder.string();
}

// A CA, the broker's certificate for 127.0.0.1 signed by it, and a second CA beside them.
void make_certificates(const std::string& folder) {
    // The steps are joined by &&, so the first failure ends the chain and is thrown below. The
    // subjectAltName entry is there because clients check an IP address against it. The key is
    // made readable to all so that a broker running as another user can load it.
    const std::string commands =
        "cd " + shell_quoted(folder) + " && " +
        "openssl req -x509 -newkey rsa:2048 -nodes -keyout ca.key -out ca.crt -days 2 "
        "-subj /CN=rivo-test-ca && "
        "openssl req -x509 -newkey rsa:2048 -nodes -keyout other-ca.key -out other-ca.crt "
        "-days 2 -subj /CN=rivo-other-ca && "
        "openssl req -newkey rsa:2048 -nodes -keyout server.key -out server.csr "
        "-subj /CN=127.0.0.1 && "
        "echo subjectAltName=IP:127.0.0.1 >server.ext && "
        "openssl x509 -req -in server.csr -CA ca.crt -CAkey ca.key -CAcreateserial "
        "-out server.crt -days 2 -extfile server.ext && chmod a+r server.key";
    // The parentheses make the redirection cover every command, not just the last.
    if (std::system(("(" + commands + ") >/dev/null 2>&1").c_str()) != 0)
        throw std::runtime_error("could not make the test certificates in " + folder);
}

}  // namespace

MqttBroker::MqttBroker(std::optional<Account> account, bool tls)
    : folder_(unique_folder("broker")),
      account_(std::move(account)),
      tls_(tls),
      port_(free_loopback_port()) {
    // The stream is closed when the constructor ends, so the file is complete before start() can
    // be called.
    std::ofstream config(folder_ + "/mosquitto.conf");
    config << "listener " << port_ << " 127.0.0.1\n";
    if (tls_) {
        make_certificates(folder_);
        config << "cafile " << folder_ << "/ca.crt\ncertfile " << folder_ << "/server.crt\nkeyfile "
               << folder_ << "/server.key\n";
    }
    if (account_) {
        const std::string passwords = folder_ + "/passwords";
        // With -b the password comes from the command line instead of a prompt, and -c creates the
        // file.
        const std::string command = "mosquitto_passwd -b -c " + shell_quoted(passwords) + " " +
                                    shell_quoted(account_->user) + " " +
                                    shell_quoted(account_->password) + " >/dev/null 2>&1";
        if (std::system(command.c_str()) != 0) throw std::runtime_error("failed: " + command);
        config << "allow_anonymous false\npassword_file " << passwords << "\n";
    } else {
        config << "allow_anonymous true\n";
    }
}

MqttBroker::~MqttBroker() {
    stop();
    fs::remove_all(folder_);
}

void MqttBroker::start() {
    // Calling start() on a running broker changes nothing.
    if (pid_ > 0) return;
    pid_ = spawn({"mosquitto", "-c", folder_ + "/mosquitto.conf"}, folder_ + "/broker.log");
    const double until = now_s() + 10;
    while (!takes_connections(port_)) {
        // With WNOHANG, waitpid returns the pid as soon as the child has exited, so a broker that
        // refuses its configuration is reported at once instead of after the full ten seconds. The
        // log holds its standard output and error, and goes into the exception.
        if (now_s() > until || ::waitpid(pid_, nullptr, WNOHANG) == pid_) {
            std::ifstream log(folder_ + "/broker.log");
            std::stringstream text;
            text << log.rdbuf();
            end(pid_);
            throw std::runtime_error("mosquitto did not start on port " + std::to_string(port_) +
                                     ": " + text.str());
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

// Port, configuration and folder stay, so a later start() brings the broker back at the same port.
void MqttBroker::stop() {
    end(pid_);
}

std::optional<std::string> MqttBroker::retained(const std::string& topic, double timeout_s) const {
    // The client exits after one message (-C 1) or when -W runs out. That option takes whole
    // seconds, so timeout_s is cut down to them but never below 1: 2.9 gives 2, and 0.5 gives 1.
    std::string command = "mosquitto_sub -h 127.0.0.1 -p " + std::to_string(port_) + " -t " +
                          shell_quoted(topic) + " -C 1 --retained-only -W " +
                          std::to_string(std::max(1, static_cast<int>(timeout_s)));
    if (account_)
        command +=
            " -u " + shell_quoted(account_->user) + " -P " + shell_quoted(account_->password);
    if (tls_) command += " --cafile " + shell_quoted(ca_file());
    command += " 2>/dev/null";
    std::FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return std::nullopt;
    std::string text;
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) text.append(buffer, n);
    const int status = ::pclose(pipe);
    // A client that timed out or could not connect exits with a nonzero status, so no message and
    // no broker both come back as nullopt.
    if (status != 0 || text.empty()) return std::nullopt;
    // The client ends the payload with a newline of its own; only that one is taken off.
    if (text.back() == '\n') text.pop_back();
    return text;
}

bool MqttBroker::wait_retained(const std::string& topic, const std::string& text,
                               double timeout_s) const {
    const double until = now_s() + timeout_s;
    // At least one try is made, even with a timeout of 0. A try may itself wait about a second, so
    // the call can run that much past timeout_s. The text may stand anywhere in the message.
    do {
        const std::optional<std::string> message = retained(topic, 1);
        if (message && message->find(text) != std::string::npos) return true;
    } while (now_s() < until);
    return false;
}

MqttSubscription::MqttSubscription(int port, const std::string& filter)
    : file_(unique_folder("subscription") + "/messages") {
    // With -v each line is the topic, a space and the payload. No account or TLS options are
    // passed, so this suits a broker with neither.
    pid_ =
        spawn({"mosquitto_sub", "-h", "127.0.0.1", "-p", std::to_string(port), "-v", "-t", filter},
              file_);
    // mosquitto_sub is subscribed once it has connected: wait for its connection to show.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
}

MqttSubscription::~MqttSubscription() {
    // The client goes first, as it still writes into the folder removed next.
    end(pid_);
    fs::remove_all(fs::path(file_).parent_path());
}

std::vector<std::string> MqttSubscription::lines() const {
    // The file is read from its start on each call, so the result holds everything received since
    // the subscription began.
    std::ifstream in(file_);
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(in, line)) lines.push_back(line);
    return lines;
}

bool MqttSubscription::wait_for(const std::string& text, double timeout_s) const {
    const double until = now_s() + timeout_s;
    do {
        // Lines that came before this call count too, so a message that was quicker than the
        // caller is still found.
        for (const std::string& line : lines())
            if (line.find(text) != std::string::npos) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    } while (now_s() < until);
    return false;
}

}  // namespace rivo::testing
