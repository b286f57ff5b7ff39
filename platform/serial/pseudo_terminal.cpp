/*
 * Creates both ends of a pseudo-terminal in the constructor and closes them in the destructor; a
 * step that fails throws with errno's text.
 */
#include "platform/serial/pseudo_terminal.hpp"

#include <fcntl.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace rivo {

namespace {
[[noreturn]] void refuse(const std::string& what) {
    throw std::runtime_error(what + ": " + std::strerror(errno));
}
}  // namespace

PseudoTerminal::PseudoTerminal() {
    near_fd_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (near_fd_ < 0) refuse("cannot open a pseudo-terminal");
    // The destructor does not run when a constructor throws, so the handler below closes whatever
    // was opened.
    try {
        if (grantpt(near_fd_) != 0) refuse("grantpt");
        // Must come before the far side is opened: it stays locked until then.
        if (unlockpt(near_fd_) != 0) refuse("unlockpt");
        char name[256];
        if (ptsname_r(near_fd_, name, sizeof name) != 0) refuse("ptsname");
        far_path_ = name;
        far_fd_ = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (far_fd_ < 0) refuse("cannot open " + far_path_);
        termios settings{};
        if (tcgetattr(far_fd_, &settings) != 0) refuse("tcgetattr " + far_path_);
        cfmakeraw(&settings);
        settings.c_cflag |= CLOCAL | CREAD;
        if (tcsetattr(far_fd_, TCSANOW, &settings) != 0) refuse("tcsetattr " + far_path_);
        // F_SETFL replaces the status flags as a whole, so the current ones are read first and
        // O_NONBLOCK is added to them.
        const int flags = fcntl(near_fd_, F_GETFL);
        if (flags < 0 || fcntl(near_fd_, F_SETFL, flags | O_NONBLOCK) != 0) refuse("fcntl");
    } catch (...) {
        if (far_fd_ >= 0) ::close(far_fd_);
        ::close(near_fd_);
        throw;
    }
}

PseudoTerminal::~PseudoTerminal() {
    if (far_fd_ >= 0) ::close(far_fd_);
    if (near_fd_ >= 0) ::close(near_fd_);
}

}  // namespace rivo
