/*
 * Feeds the exchange to a session recorder, whose lines come back through append and go straight
 * to the descriptor. With an empty path the descriptor stays -1 and append drops them.
 */
#include "programs/sim/session_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace rivo::sim {

SessionFile::SessionFile(const std::string& path, double started_utc_s)
    : recorder_([this](const std::string& line) { append(line); }) {
    if (path.empty()) return;
    fd_ = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY, 0644);
    if (fd_ < 0) {
        throw std::runtime_error("cannot write the session record " + path + ": " +
                                 std::strerror(errno));
    }
    // The file is opened for appending, so a second run on the same path adds its own header after
    // the earlier session.
    append(session::header_line(std::string("rivo-sim ") + RIVO_VERSION, started_utc_s) + "\n");
}

SessionFile::~SessionFile() {
    // Lines the flush hands to append need the descriptor still open.
    recorder_.flush();
    if (fd_ >= 0) ::close(fd_);
}

void SessionFile::append(const std::string& line) {
    if (fd_ < 0) return;
    std::size_t done = 0;
    // A partial write continues at the first byte not yet taken; an error other than EINTR gives
    // up the rest of this text.
    while (done < line.size()) {
        const ssize_t n = ::write(fd_, line.data() + done, line.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
        } else if (!(n < 0 && errno == EINTR)) {
            std::fprintf(stderr, "rivo-sim: session record write failed: %s\n",
                         std::strerror(errno));
            return;
        }
    }
}

}  // namespace rivo::sim
