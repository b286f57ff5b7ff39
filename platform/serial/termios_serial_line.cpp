#include "platform/serial/termios_serial_line.hpp"

#include <linux/serial.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "base/command_line.hpp"
#include "base/failure.hpp"
#include "host/device_string.hpp"
#include "platform/serial/port_holder.hpp"
#include "platform/serial/termios_device.hpp"
#include "platform/system/standard_error_queue.hpp"

namespace rivo {

namespace {

void tell_user(const std::string& text) {
    tell_standard_error(Priority::err, program_name() + ": " + text);
}

// Turns a failed first open into the failure the user sees; details go to standard error.
[[noreturn]] void fail_open(const std::string& path, const DeviceOpenResult& result) {
    const std::string reason = std::strerror(result.error_number);
    switch (result.error) {
        case DeviceOpenError::kMissing:
            tell_user(path + ": " + reason);
            fail(message::kDeviceUnavailable);
        case DeviceOpenError::kPermission:
            tell_user(permission_hint(path));
            fail(message::kPermissionDenied);
        case DeviceOpenError::kInUse:
            fail(port_in_use_message(path, find_port_holder(path)));
        case DeviceOpenError::kNotTerminal:
            tell_user(path + " is not a serial device");
            fail(message::kDeviceUnavailable);
        case DeviceOpenError::kOther:
        case DeviceOpenError::kNone:
            break;
    }
    tell_user(path + ": " + reason);
    fail(message::kDeviceUnavailable);
}

}  // namespace

TermiosSerialLine::~TermiosSerialLine() {
    close();
}

void TermiosSerialLine::open(const std::string& device_string) {
    close();
    const SerialDevice device = parse_device_string(device_string);
    const DeviceOpenResult result = open_serial_device(device.path, device.speed_bps);
    if (result.fd < 0) fail_open(device.path, result);

    const int wake_fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wake_fd < 0) {
        close_serial_device(result.fd);
        fail(message::kDeviceUnavailable);
    }
    path_ = device.path;
    speed_bps_ = device.speed_bps;
    fd_ = result.fd;
    wake_fd_ = wake_fd;
    {
        std::lock_guard lock(queue_mutex_);
        queue_ = ReceiveQueue{};
    }
    decoder_.reset();
    wake_rule_ = LineEndWake(wake_marks_);
    overrun_counts_supported_ = true;
    reset_overrun_count();
    stopping_ = false;
    connected_ = true;
    // The reader takes no signals: SIGINT and SIGTERM go to the main thread, whose wait they cut
    // short, so that the window system's library turns them into its quit event at once.
    sigset_t all{};
    sigset_t before{};
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &before);
    thread_ = std::thread([this] { run_reader(); });
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

void TermiosSerialLine::close() {
    if (thread_.joinable()) {
        stopping_ = true;
        const std::uint64_t one = 1;
        // The eventfd counter cannot overflow from one write; the result needs no check.
        [[maybe_unused]] const ssize_t written = ::write(wake_fd_, &one, sizeof one);
        thread_.join();
    }
    std::lock_guard lock(fd_mutex_);
    close_serial_device(fd_);
    if (wake_fd_ >= 0) ::close(wake_fd_);
    fd_ = -1;
    wake_fd_ = -1;
    connected_ = false;
}

void TermiosSerialLine::set_wake(std::function<void()> wake, std::vector<std::string> marks) {
    wake_ = std::move(wake);
    wake_marks_ = std::move(marks);
}

std::size_t TermiosSerialLine::bytes_waiting() {
    std::lock_guard lock(queue_mutex_);
    return queue_.size();
}

unsigned char TermiosSerialLine::read() {
    std::lock_guard lock(queue_mutex_);
    const unsigned char byte = queue_.take();
    read_received_at_s_ = queue_.taken_received_at_s();
    return byte;
}

std::size_t TermiosSerialLine::bytes_dropped() {
    std::lock_guard lock(queue_mutex_);
    return queue_.dropped();
}

void TermiosSerialLine::write(std::string_view bytes) {
    using Clock = std::chrono::steady_clock;
    const auto timeout = std::chrono::milliseconds(kWriteTimeout_ms);
    std::lock_guard lock(fd_mutex_);
    if (fd_ < 0) fail(message::kDeviceIoError);
    auto deadline = Clock::now() + timeout;
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            deadline = Clock::now() + timeout;  // progress: a slow line is not a dead one
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN) fail(message::kDeviceIoError);
        // The device's output buffer is full: wait for room in short steps until the deadline.
        const auto left = deadline - Clock::now();
        if (left <= Clock::duration::zero()) fail(message::kDeviceIoError);
        const auto left_ms = std::chrono::duration_cast<std::chrono::milliseconds>(left).count();
        pollfd out{fd_, POLLOUT, 0};
        ::poll(&out, 1, static_cast<int>(left_ms < 50 ? left_ms + 1 : 50));
    }
}

void TermiosSerialLine::run_reader() {
    std::vector<unsigned char> buffer(kReceiveQueueBytes);
    bool gathered = false;  // slept on bytes just read: read again at once, without a poll
    while (!stopping_) {
        if (!connected_) {
            gathered = false;
            if (wait_for_wake(kReopenInterval_ms)) return;
            reopen();
            continue;
        }
        short revents = 0;
        if (!gathered) {
            pollfd fds[2] = {{fd_, POLLIN, 0}, {wake_fd_, POLLIN, 0}};
            if (::poll(fds, 2, -1) < 0) {
                if (errno == EINTR) continue;
                hang_up();
                continue;
            }
            if (fds[1].revents != 0) return;
            if (fds[0].revents == 0) continue;
            revents = fds[0].revents;
        }
        gathered = false;
        const ssize_t n = ::read(fd_, buffer.data(), buffer.size());
        if (n > 0) {
            take_in(buffer.data(), static_cast<std::size_t>(n));
            // Let the next bytes gather in the driver for a while rather than waking for every
            // few, unless a prompt waits for its line end: that one wakes the main loop, and
            // the reply it completes should reach the screen at once. A full read means more is
            // waiting already.
            if (static_cast<std::size_t>(n) == buffer.size()) {
                gathered = true;
            } else if (!wake_rule_.mark_pending()) {
                if (wait_for_wake(kGatherPause_ms)) return;
                gathered = true;
            }
        } else if (n < 0 && (errno == EAGAIN || errno == EINTR) &&
                   (revents & (POLLHUP | POLLERR | POLLNVAL)) == 0) {
            // Nothing (more) to read: back to waiting for bytes.
        } else {
            // End of file, EIO or a hang-up with nothing left to read: the device is gone.
            hang_up();
        }
    }
}

void TermiosSerialLine::take_in(const unsigned char* raw, std::size_t count) {
    std::vector<Received>& received = received_;
    received.clear();
    const LineMarkDecoder::Sink sink = [&received](unsigned char byte, bool line_error) {
        received.push_back({byte, line_error});
    };
    for (std::size_t i = 0; i < count; ++i) decoder_.feed(raw[i], sink);
    // An overrun loses bytes rather than marking one; flag the newest byte of this batch so
    // that a read still reports the damage.
    if (overrun_since_last_check() && !received.empty()) received.back().line_error = true;

    // The same steady clock as SystemClock::monotonic_s, which the session record reads.
    const double now_s =
        std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    bool wake = false;
    {
        std::lock_guard lock(queue_mutex_);
        for (const Received& r : received) {
            if (!queue_.push(r.byte, r.line_error, now_s)) continue;  // dropped: never read
            const auto as_read = static_cast<unsigned char>(r.line_error ? r.byte | 0x80 : r.byte);
            wake = wake_rule_.feed(as_read) || wake;
        }
        wake = wake || queue_.size() >= ReceiveQueue::kWakeBytes;
    }
    // The main loop acts on a reply at the line feed after its prompt; other bytes can wait for
    // its next look, unless the queue is filling up.
    if (wake && wake_) wake_();
}

bool TermiosSerialLine::overrun_since_last_check() {
    if (!overrun_counts_supported_) return false;
    serial_icounter_struct counts{};
    if (ioctl(fd_, TIOCGICOUNT, &counts) != 0) {
        overrun_counts_supported_ = false;  // pseudo-terminals and some adapters keep none
        return false;
    }
    const long long overruns = static_cast<long long>(counts.overrun) + counts.buf_overrun;
    const bool grew = overruns != overruns_seen_;
    overruns_seen_ = overruns;
    return grew;
}

void TermiosSerialLine::reset_overrun_count() {
    overruns_seen_ = 0;
    overrun_since_last_check();
}

void TermiosSerialLine::hang_up() {
    {
        std::lock_guard lock(fd_mutex_);
        close_serial_device(fd_);
        fd_ = -1;
        connected_ = false;
        ++hang_ups_;
    }
    if (wake_) wake_();  // a session record notes the moment
}

bool TermiosSerialLine::wait_for_wake(int timeout_ms) {
    pollfd wake{wake_fd_, POLLIN, 0};
    return ::poll(&wake, 1, timeout_ms) > 0 || stopping_;
}

void TermiosSerialLine::reopen() {
    const DeviceOpenResult result = open_serial_device(path_, speed_bps_);
    if (result.fd < 0) return;  // still gone (or held by someone else): try again later
    decoder_.reset();
    {
        std::lock_guard lock(fd_mutex_);
        fd_ = result.fd;
    }
    overrun_counts_supported_ = true;
    reset_overrun_count();
    connected_ = true;
    if (wake_) wake_();
}

}  // namespace rivo
