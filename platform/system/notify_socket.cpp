/*
 * Sends messages to a service manager as datagrams on a Unix socket. The factory reads the
 * environment and hands the address and watchdog time to the constructor, which checks the address
 * and encodes it once. Each notify then reuses those stored bytes and the one descriptor, so later
 * changes to the environment have no effect.
 */
#include "platform/system/notify_socket.hpp"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace rivo {

namespace {

// The watchdog's time from WATCHDOG_USEC, when it is this process's; 0 otherwise.
double watchdog_from_environment() {
    const char* usec = std::getenv("WATCHDOG_USEC");
    if (usec == nullptr || *usec == '\0') return 0;
    if (const char* pid = std::getenv("WATCHDOG_PID"); pid != nullptr && *pid != '\0') {
        char* end = nullptr;
        const long long named = std::strtoll(pid, &end, 10);
        // Trailing text after the number, or another process's id, gives 0, as when the variables
        // were inherited from a parent.
        if (*end != '\0' || named != static_cast<long long>(::getpid())) return 0;
    }
    char* end = nullptr;
    const unsigned long long microseconds = std::strtoull(usec, &end, 10);
    if (*end != '\0' || microseconds == 0) return 0;
    // 30000000 gives 30.0 seconds.
    return static_cast<double>(microseconds) / 1e6;
}

}  // namespace

std::unique_ptr<NotifySocket> NotifySocket::from_environment() {
    const char* address = std::getenv("NOTIFY_SOCKET");
    if (address == nullptr || *address == '\0') return nullptr;
    return std::make_unique<NotifySocket>(address, watchdog_from_environment());
}

NotifySocket::NotifySocket(const std::string& address, double watchdog_s)
    : watchdog_s_(watchdog_s) {
    sockaddr_un where{};
    where.sun_family = AF_UNIX;
    // The size stays below that of sun_path, so a path keeps a terminating zero from the zeroed
    // struct.
    if ((address.front() != '/' && address.front() != '@') || address.size() < 2 ||
        address.size() >= sizeof where.sun_path)
        throw std::runtime_error("NOTIFY_SOCKET " + address +
                                 " names no socket: give a path or @name");
    std::memcpy(where.sun_path, address.data(), address.size());
    if (address.front() == '@') where.sun_path[0] = '\0';  // the abstract namespace
    // The length ends at the name's last byte, because in an abstract name trailing zeros would
    // count and name another socket: "@ab" gives the offset plus 3.
    address_.assign(reinterpret_cast<const char*>(&where),
                    offsetof(sockaddr_un, sun_path) + address.size());
    fd_ = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd_ < 0)
        throw std::runtime_error(std::string("cannot make the notify socket: ") +
                                 std::strerror(errno));
}

NotifySocket::~NotifySocket() {
    if (fd_ >= 0) ::close(fd_);
}

void NotifySocket::notify(const std::string& message) {
    // A message that cannot be sent now is lost, and the caller is not told.
    [[maybe_unused]] const auto sent =
        ::sendto(fd_, message.data(), message.size(), MSG_DONTWAIT | MSG_NOSIGNAL,
                 reinterpret_cast<const sockaddr*>(address_.data()),
                 static_cast<socklen_t>(address_.size()));
}

}  // namespace rivo
