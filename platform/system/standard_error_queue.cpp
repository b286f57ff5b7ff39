#include "platform/system/standard_error_queue.hpp"

#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <mutex>
#include <thread>

namespace rivo {

namespace {

std::atomic<StandardErrorQueue*> installed{nullptr};

enum class Kind { plain, socket, reopened };

// What stands after a gap in standard error.
std::string dropped_line(long long unsaid, long long total) {
    std::string line = "rivo-monitor: standard error was not read; " + std::to_string(unsaid) +
                       (unsaid == 1 ? " line was dropped" : " lines were dropped");
    if (total != unsaid) line += " (" + std::to_string(total) + " since start)";
    return line;
}

}  // namespace

struct StandardErrorQueue::Shared {
    int fd = 2;
    Kind kind = Kind::plain;
    int wake_fd = -1;
    bool journal = false;
    std::size_t limit = kLimitBytes;

    std::mutex mutex;
    std::condition_variable changed;
    std::deque<std::string> lines;  // each with its priority and line end
    std::size_t bytes = 0;
    long long dropped_total = 0;
    long long dropped_unsaid = 0;
    bool writing = false;  // a line is being written
    bool stopping = false;
    bool ended = false;

    ~Shared() {
        if (kind == Kind::reopened) ::close(fd);
        if (wake_fd >= 0) ::close(wake_fd);
    }

    std::string framed(Priority priority, const std::string& line) const {
        std::string text;
        if (journal) text = "<" + std::to_string(static_cast<int>(priority)) + ">";
        text += line;
        text += '\n';
        return text;
    }
    // Under the lock: the count of a gap goes before what follows it, room allowing.
    bool queue(std::string text) {
        if (bytes + text.size() > limit) return false;
        lines.push_back(std::move(text));
        bytes += lines.back().size();
        return true;
    }
    bool say_gap() {
        if (dropped_unsaid == 0) return true;
        if (!queue(framed(Priority::warning, dropped_line(dropped_unsaid, dropped_total))))
            return false;
        dropped_unsaid = 0;
        return true;
    }

    // One write that never waits: a piece of at most PIPE_BUF bytes, which a pipe takes whole
    // once it says it has room. -1 with EAGAIN when the descriptor takes nothing now.
    ssize_t write_some(const char* data, std::size_t n) const {
        n = std::min<std::size_t>(n, PIPE_BUF);
        if (kind == Kind::socket) return ::send(fd, data, n, MSG_DONTWAIT | MSG_NOSIGNAL);
        if (kind == Kind::plain) {
            // A descriptor that could not be had without blocking: written only once it says
            // it takes more.
            pollfd ready{fd, POLLOUT, 0};
            if (::poll(&ready, 1, 0) == 0) {
                errno = EAGAIN;
                return -1;
            }
        }
        return ::write(fd, data, n);
    }
    // Until the descriptor takes more, a stop, or a tenth of a second (a plain descriptor's
    // room is looked for again then).
    void wait_for_room() const {
        pollfd fds[2] = {{fd, POLLOUT, 0}, {wake_fd, POLLIN, 0}};
        ::poll(fds, wake_fd >= 0 ? 2 : 1, 100);
        if ((fds[1].revents & POLLIN) != 0) {
            std::uint64_t count = 0;
            [[maybe_unused]] const auto n = ::read(wake_fd, &count, sizeof count);
        }
    }

    void run() {
        for (;;) {
            std::string text;
            {
                std::unique_lock lock(mutex);
                writing = false;
                changed.notify_all();
                changed.wait(lock,
                             [this] { return stopping || !lines.empty() || dropped_unsaid > 0; });
                if (stopping) break;
                if (lines.empty()) say_gap();
                if (lines.empty()) {  // a limit below the count's own line
                    dropped_unsaid = 0;
                    continue;
                }
                text = std::move(lines.front());
                lines.pop_front();
                bytes -= text.size();
                writing = true;
            }
            std::size_t done = 0;
            while (done < text.size()) {
                const ssize_t n = write_some(text.data() + done, text.size() - done);
                if (n > 0) {
                    done += static_cast<std::size_t>(n);
                    continue;
                }
                if (n < 0 && errno == EINTR) continue;
                if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                    {
                        std::lock_guard lock(mutex);
                        if (stopping) break;
                    }
                    wait_for_room();
                    continue;
                }
                // Standard error closed or broken: the line is lost, and so is the count.
                std::lock_guard lock(mutex);
                ++dropped_total;
                break;
            }
        }
        std::lock_guard lock(mutex);
        ended = true;
        changed.notify_all();
    }
};

StandardErrorQueue::StandardErrorQueue(int fd, bool journal_priorities, std::size_t limit_bytes)
    : shared_(std::make_shared<Shared>()) {
    Shared& s = *shared_;
    s.fd = fd;
    s.journal = journal_priorities;
    s.limit = limit_bytes;
    s.wake_fd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    struct stat st {};
    if (::fstat(fd, &st) == 0) {
        if (S_ISSOCK(st.st_mode)) {
            s.kind = Kind::socket;
        } else if (S_ISFIFO(st.st_mode) || S_ISCHR(st.st_mode)) {
            // A description of its own, so that not waiting is the queue's alone: the shell or
            // the service manager sharing the pipe or terminal keeps its own.
            const std::string self = "/proc/self/fd/" + std::to_string(fd);
            const int own = ::open(self.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
            if (own >= 0) {
                s.fd = own;
                s.kind = Kind::reopened;
            }
        }
    }
    // The thread shares what it writes from: one still held by a descriptor that blocks (a
    // regular file on a hung network share) is left to end by itself.
    std::thread([shared = shared_] { shared->run(); }).detach();
}

StandardErrorQueue::~StandardErrorQueue() {
    if (installed.load() == this) install(nullptr);
    finish(0);
}

void StandardErrorQueue::say(Priority priority, const std::string& line) {
    Shared& s = *shared_;
    std::string text = s.framed(priority, line);
    {
        std::lock_guard lock(s.mutex);
        if (s.stopping) return;
        if (!(s.bytes + text.size() <= s.limit && s.say_gap() && s.queue(std::move(text)))) {
            ++s.dropped_total;
            ++s.dropped_unsaid;
        }
    }
    s.changed.notify_all();
}

void StandardErrorQueue::finish(double grace_s) {
    Shared& s = *shared_;
    {
        std::unique_lock lock(s.mutex);
        if (s.stopping) return;
        s.changed.wait_for(lock, std::chrono::duration<double>(grace_s),
                           [&s] { return s.lines.empty() && !s.writing && s.dropped_unsaid == 0; });
        s.stopping = true;
    }
    s.changed.notify_all();
    const std::uint64_t one = 1;
    if (s.wake_fd >= 0) {
        [[maybe_unused]] const auto n = ::write(s.wake_fd, &one, sizeof one);
    }
    std::unique_lock lock(s.mutex);
    s.changed.wait_for(lock, std::chrono::milliseconds(200), [&s] { return s.ended; });
}

long long StandardErrorQueue::dropped() const {
    std::lock_guard lock(shared_->mutex);
    return shared_->dropped_total;
}

}  // namespace rivo

namespace rivo {

void StandardErrorQueue::install(StandardErrorQueue* queue) {
    installed.store(queue);
}

void tell_standard_error(Priority priority, const std::string& line) {
    if (StandardErrorQueue* queue = installed.load()) {
        queue->say(priority, line);
        return;
    }
    std::fprintf(stderr, "%s\n", line.c_str());
}

}  // namespace rivo
