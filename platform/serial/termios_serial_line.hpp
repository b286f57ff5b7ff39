#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "host/line_end_wake.hpp"
#include "platform/serial/line_mark_decoder.hpp"
#include "host/receive_queue.hpp"
#include "host/serial_line.hpp"

namespace rivo {

// The serial line over a Linux terminal device. A reader thread fills the receive queue in the
// background at all times. When the device goes away (a USB adapter pulled, the far end of a
// pseudo-terminal closed) the line stays open: nothing more arrives, writes fail, and the thread
// reopens the same path with the same settings every half second until the device is back.
class TermiosSerialLine : public SerialLine {
  public:
    static constexpr int kReopenInterval_ms = 500;
    // How long received bytes gather in the driver before the reader takes them, unless a
    // prompt has come and the line end that completes it is awaited: a reply's body streams
    // in some fifty bytes at a time at 9600 bit/s, and nothing waits on it.
    static constexpr int kGatherPause_ms = 50;
    static constexpr int kWriteTimeout_ms = 2000;

    TermiosSerialLine() = default;
    ~TermiosSerialLine() override;
    TermiosSerialLine(const TermiosSerialLine&) = delete;
    TermiosSerialLine& operator=(const TermiosSerialLine&) = delete;

    // Beyond the failures of the device string: "Device unavailable" for a missing device,
    // "Device unavailable: PATH is in use by PROGRAM (pid N)" when another process holds it,
    // "Permission denied" (with a hint on standard error). Opening an open line closes it first.
    void open(const std::string& device_string) override;
    std::size_t bytes_waiting() override;
    void set_wake(std::function<void()> wake, std::vector<std::string> marks) override;
    // Fails as the receive queue says; also with "Input past end of file" when nothing waits.
    unsigned char read() override;
    // When the reader thread took the byte from the device: at most kGatherPause_ms (and the
    // driver's own delay) after it came off the line.
    std::optional<double> received_at_s() const override { return read_received_at_s_; }
    // Writes every byte, waiting for room a little at a time; fails with "Device I/O error"
    // when the device is gone or takes nothing for kWriteTimeout_ms.
    void write(std::string_view bytes) override;
    void close() override;

    bool is_open() const { return thread_.joinable(); }
    // False from a hang-up until the device has been reopened.
    bool connected() const override { return connected_.load(); }
    unsigned long long hang_ups() const override { return hang_ups_.load(); }
    // Bytes dropped at a full receive queue since the line was opened.
    std::size_t bytes_dropped();
    const std::string& path() const { return path_; }

  private:
    void run_reader();
    void take_in(const unsigned char* raw, std::size_t count);
    void hang_up();
    bool wait_for_wake(int timeout_ms);  // true when close() asked the thread to stop
    void reopen();
    void reset_overrun_count();
    bool overrun_since_last_check();

    std::string path_;
    int speed_bps_ = 0;

    std::mutex fd_mutex_;  // the writer uses fd_ while the reader thread may swap it
    int fd_ = -1;
    int wake_fd_ = -1;
    std::atomic<bool> connected_{false};
    std::atomic<unsigned long long> hang_ups_{0};
    std::atomic<bool> stopping_{false};
    std::thread thread_;

    std::function<void()> wake_;  // called by the reader thread; set before the thread starts
    std::vector<std::string> wake_marks_;
    std::mutex queue_mutex_;
    ReceiveQueue queue_;
    double read_received_at_s_ = 0;  // main thread only: the stamp of the byte read() took

    // Reader thread only.
    struct Received {
        unsigned char byte;
        bool line_error;
    };
    std::vector<Received> received_;  // one read's bytes, decoded, before they are queued
    LineMarkDecoder decoder_;
    LineEndWake wake_rule_;
    bool overrun_counts_supported_ = true;
    long long overruns_seen_ = 0;
};

}  // namespace rivo
