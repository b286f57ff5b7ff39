#include "tests/platform/serial/pty_pair.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <thread>

namespace rivo::testing {

PtyPair::PtyPair() {
    const int fd = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    std::array<char, 128> name{};
    if (fd < 0 || grantpt(fd) != 0 || unlockpt(fd) != 0 ||
        ptsname_r(fd, name.data(), name.size()) != 0) {
        ADD_FAILURE() << "cannot make a pseudo-terminal: " << std::strerror(errno);
        if (fd >= 0) ::close(fd);
        return;
    }
    master_ = fd;
    slave_path_ = name.data();
}

void PtyPair::write(std::string_view bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(master_, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
        } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
            pollfd out{master_, POLLOUT, 0};
            ::poll(&out, 1, 100);
        } else {
            ADD_FAILURE() << "write to the pseudo-terminal failed: " << std::strerror(errno);
            return;
        }
    }
}

std::string PtyPair::read(std::size_t count, std::chrono::milliseconds within) {
    std::string got;
    const auto deadline = std::chrono::steady_clock::now() + within;
    while (got.size() < count && std::chrono::steady_clock::now() < deadline) {
        pollfd in{master_, POLLIN, 0};
        if (::poll(&in, 1, 20) <= 0) continue;
        std::array<char, 256> buffer{};
        const ssize_t n = ::read(master_, buffer.data(), buffer.size());
        if (n > 0) got.append(buffer.data(), static_cast<std::size_t>(n));
    }
    return got;
}

void PtyPair::close() {
    if (master_ >= 0) ::close(master_);
    master_ = -1;
}

bool eventually(const std::function<bool()>& condition, std::chrono::milliseconds within) {
    const auto deadline = std::chrono::steady_clock::now() + within;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "rivo-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        ADD_FAILURE() << "cannot make a temporary folder: " << std::strerror(errno);
    }
    path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

void point_symlink(const std::string& link, const std::string& target) {
    const std::string fresh = link + ".new";
    std::error_code error;
    std::filesystem::remove(fresh, error);
    std::filesystem::create_symlink(target, fresh);
    std::filesystem::rename(fresh, link);
}

}  // namespace rivo::testing
