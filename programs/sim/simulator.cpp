/*
 * Runs the simulated receiver as a single loop: run handles everything due, works out the earliest
 * next wake and sleeps in ppoll until then, or until input or a stop request arrives. Bytes read
 * from the terminal go to player_ when a replay was given and otherwise to receiver_; answers are
 * queued in output_, replayed ones by way of the time-ordered replies_. Pass times such as now_s
 * count from started_s_. A null terminal_ means the line is hung up, and back_at_s_ then says when
 * it returns.
 */
#include "programs/sim/simulator.hpp"

#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <stdexcept>

namespace rivo::sim {

namespace {
double monotonic_s() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

double utc_now_s() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

ReceiverConfig config_for(const Options& options) {
    ReceiverConfig config;
    config.scenario = options.scenario;
    config.seed = options.seed;
    // Switched on --start-at seconds ago, so the status screen's clock still shows the time.
    config.switched_on_unix_s = static_cast<double>(std::time(nullptr)) - options.start_at_s;
    return config;
}

// A wake already past becomes a zero wait, so ppoll returns at once; 2.25 s becomes 2 s and
// 250000000 ns.
timespec timeout_for(double wait_s) {
    wait_s = std::clamp(wait_s, 0.0, 3600.0);
    const double whole_s = std::floor(wait_s);
    timespec timeout{};
    timeout.tv_sec = static_cast<time_t>(whole_s);
    timeout.tv_nsec = static_cast<long>((wait_s - whole_s) * 1e9);
    return timeout;
}
}  // namespace

// An output byte costs ten bit times, so at 9600 bit/s output_ is given about 1.04 ms a byte. A
// file, link or terminal that fails by throwing ends construction before the path is printed.
Simulator::Simulator(const Options& options, int stop_fd)
    : options_(options),
      stop_fd_(stop_fd),
      started_s_(monotonic_s()),
      receiver_(config_for(options)),
      record_(options.byte_record_path),
      sent_record_(options.sent_record_path),
      session_(options.record_path, utc_now_s()),
      link_(options.link_path),
      terminal_(std::make_unique<PseudoTerminal>()),
      output_(10.0 / static_cast<double>(options.speed_bps)) {
    for (const Fault& fault : options.faults) faults_.add(fault);
    if (!options.replay_path.empty()) {
        auto session = std::make_unique<StreamedSession>(options.replay_path);
        for (const std::string& warning : session->warnings())
            std::fprintf(stderr, "rivo-sim: replay: %s\n", warning.c_str());
        player_ = std::make_unique<SessionPlayer>(std::move(session), options.loop);
    }
    if (!options.sent_record_path.empty() || session_.active()) {
        // Stamped with the monotonic clock itself, not the time since start, so that it lines
        // up with the monitor's own marks; the time is read before the write, since the
        // monitor may have the bytes before this process runs again.
        output_.set_on_written([this](std::string_view bytes, double now_s) {
            session_.said(now_s, bytes);
            if (options_.sent_record_path.empty()) return;
            // With started_s_ at 5000 and now_s at 2.5, the sent record shows 5002.5 while the
            // session record above is given 2.5.
            const double at_s = started_s_ + now_s;
            for (const char byte : bytes) sent_record_.add(at_s, static_cast<unsigned char>(byte));
            sent_record_.flush();
        });
    }
    link_.point_at(terminal_->far_path());
    // Printed last, when the link already leads to a terminal, so a reader may open the path as
    // soon as it sees it. The flush matters when stdout is a pipe, where the line would otherwise
    // sit in the buffer.
    std::printf("%s\n", link_.path().c_str());
    std::fflush(stdout);
}

Simulator::~Simulator() = default;

double Simulator::elapsed_s() const {
    return monotonic_s() - started_s_;
}

// The receiver's own clock, which runs ahead by the same offset config_for takes off the switch-on
// time: with start_at_s at 3600, two seconds into the run is 3602.
double Simulator::receiver_s(double now_s) const {
    return now_s + options_.start_at_s;
}

// Drops the queued output and takes the link away before closing the terminal, so the path does
// not lead to a dead device. Entries in replies_ stay; those that fall due while the line is down
// are discarded by send_due_replies.
void Simulator::hang_up(double down_s, double now_s) {
    receiver_.inject(FaultKind::hang_up, 0, receiver_s(now_s));
    session_.event(now_s, "hang-up");
    output_.clear();
    link_.remove();
    terminal_.reset();  // the monitor's side sees the line hang up
    back_at_s_ = now_s + down_s;
}

// The new terminal may have another device path, so the link has to be pointed again.
void Simulator::come_back() {
    terminal_ = std::make_unique<PseudoTerminal>();
    link_.point_at(terminal_->far_path());
    back_at_s_ = -1;
    session_.event(elapsed_s(), "back");
}

void Simulator::start_faults(double now_s) {
    for (const Fault& fault : faults_.take_due(now_s)) {
        switch (fault.kind) {
            case FaultKind::hang_up:
                // A hang-up while the line is already down is skipped and does not move
                // back_at_s_.
                if (terminal_) hang_up(static_cast<double>(fault.amount), now_s);
                break;
            case FaultKind::silence:
                output_.clear();  // a receiver that falls silent stops in mid-answer
                receiver_.inject(fault.kind, fault.amount, receiver_s(now_s));
                break;
            default: {
                // The receiver takes the fault even while the line is down; only the bytes it
                // emits are lost then.
                Emission emission = receiver_.inject(fault.kind, fault.amount, receiver_s(now_s));
                if (terminal_) output_.push(std::move(emission.bytes), emission.paced);
            }
        }
    }
}

// Reads at most 4096 bytes a call; if more are waiting, ppoll reports the terminal readable again
// on the next pass.
void Simulator::take_input(double now_s) {
    unsigned char bytes[4096];
    const ssize_t count = ::read(terminal_->near_fd(), bytes, sizeof bytes);
    if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return;
    if (count <= 0) {
        // Should not happen while the simulator holds the far side open; start over with a
        // fresh terminal rather than spin on a broken one.
        std::fprintf(stderr, "rivo-sim: terminal read failed (%s); making a new one\n",
                     count < 0 ? std::strerror(errno) : "end of file");
        // No down time, so run makes the new terminal on its next pass.
        hang_up(0, now_s);
        return;
    }
    session_.heard(now_s, std::string_view(reinterpret_cast<const char*>(bytes),
                                           static_cast<std::size_t>(count)));
    if (player_) {
        take_replay_bytes(bytes, static_cast<std::size_t>(count), now_s);
        record_.flush();
        return;
    }
    for (ssize_t i = 0; i < count; ++i) {
        record_.add(now_s, bytes[i]);
        // Answers are queued byte by byte in input order; push ignores an empty one.
        output_.push(receiver_.on_byte(bytes[i], receiver_s(now_s)), true);
    }
    record_.flush();
}

void Simulator::take_replay_bytes(const unsigned char* bytes, std::size_t count, double now_s) {
    std::string complaint;
    for (std::size_t i = 0; i < count; ++i) {
        record_.add(now_s, bytes[i]);
        for (SessionPlayer::Reply& reply : player_->on_byte(bytes[i], now_s, complaint)) {
            // upper_bound finds the place after replies with the same time, so equal times keep
            // their order: a new reply for 2.0 joins a queue of 1.0, 2.0, 3.0 just before 3.0.
            const auto later = std::upper_bound(
                replies_.begin(), replies_.end(), reply.at_s,
                [](double at_s, const SessionPlayer::Reply& r) { return at_s < r.at_s; });
            replies_.insert(later, std::move(reply));
        }
        if (!complaint.empty()) std::fprintf(stderr, "rivo-sim: replay: %s\n", complaint.c_str());
    }
}

// Replies due while the line is down are removed unsent, so they do not burst out when it comes
// back.
void Simulator::send_due_replies(double now_s) {
    while (!replies_.empty() && replies_.front().at_s <= now_s) {
        if (terminal_) output_.push(std::move(replies_.front().bytes), true);
        replies_.pop_front();
    }
}

// Returns 0 when the duration is over or a stop request arrives, and throws if ppoll fails.
int Simulator::run() {
    for (;;) {
        const double now_s = elapsed_s();
        if (options_.duration_s > 0 && now_s >= options_.duration_s) return 0;
        session_.tick(now_s);
        // Faults go before the write, so a hang-up or silence due now clears queued output that
        // write_due would otherwise send.
        start_faults(now_s);
        // A hang-up with zero down time started just above is ended here in the same pass.
        if (!terminal_ && now_s >= back_at_s_) come_back();
        send_due_replies(now_s);
        // write_due has already dropped its queue when it returns false, so the loop carries on
        // with the same terminal.
        if (terminal_ && !output_.write_due(terminal_->near_fd(), now_s)) {
            std::fprintf(stderr, "rivo-sim: terminal write failed: %s\n", std::strerror(errno));
        }

        // Sleep until the earliest thing that needs doing.
        double wake_s = now_s + 3600;
        if (options_.duration_s > 0) wake_s = std::min(wake_s, options_.duration_s);
        if (const auto at = faults_.next_at_s()) wake_s = std::min(wake_s, *at);
        if (!terminal_) wake_s = std::min(wake_s, back_at_s_);
        if (!replies_.empty()) wake_s = std::min(wake_s, replies_.front().at_s);
        // A hair past the pause, so that the tick finds the run's pause over.
        if (const auto at = session_.next_tick_s()) wake_s = std::min(wake_s, *at + 0.001);
        if (const auto at = output_.next_wake_s(); at && terminal_) wake_s = std::min(wake_s, *at);

        // poll ignores an entry whose descriptor is negative, so the second one is inert while the
        // line is down.
        pollfd watched[2] = {{stop_fd_, POLLIN, 0}, {-1, 0, 0}};
        if (terminal_) {
            watched[1].fd = terminal_->near_fd();
            // POLLOUT is asked for only after a full terminal; one with room is always writable
            // and would end each sleep at once.
            watched[1].events =
                static_cast<short>(POLLIN | (output_.waiting_for_room() ? POLLOUT : 0));
        }
        // The clock is read again because the work above has used part of the wait.
        const timespec timeout = timeout_for(wake_s - elapsed_s());
        const int ready = ppoll(watched, 2, &timeout, nullptr);
        if (ready < 0) {
            if (errno == EINTR) continue;
            throw std::runtime_error(std::string("poll: ") + std::strerror(errno));
        }
        // The signal is left unread, as the run ends here; link_ removes the symlink when the
        // simulator is destroyed.
        if (watched[0].revents != 0) return 0;
        // Errors and hang-ups also go to take_input, where a failed read replaces the terminal.
        if (terminal_ && (watched[1].revents & (POLLIN | POLLERR | POLLHUP)))
            take_input(elapsed_s());
    }
}

}  // namespace rivo::sim
