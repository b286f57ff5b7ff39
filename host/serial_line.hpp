#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rivo {

// The serial line to the receiver. The real one is termios with a background reader thread
// filling a 4096-byte receive queue; tests use a scripted fake.
class SerialLine {
  public:
    static constexpr std::size_t kReceiveQueueBytes = 4096;

    virtual ~SerialLine() = default;

    // Opens the line under a device string such as "COM1:9600,N,8,1,RS,CS0,DS0,RB4096".
    // Fails with "Bad file name" for a speed not in the list and "Device unavailable" for a
    // port the machine lacks (or the host's message for other refusals).
    virtual void open(const std::string& device_string) = 0;

    // How many received bytes wait in the queue; never fails.
    virtual std::size_t bytes_waiting() = 0;

    // Takes the oldest byte. Fails with "Communication-buffer overflow" after bytes were
    // dropped at a full queue and with "Device I/O error" after a line error; a failed read
    // takes no byte.
    virtual unsigned char read() = 0;

    // When the byte the last successful read() took came off the line, on the monitor's
    // monotonic clock (Clock::monotonic_s): the reader thread's time for it, not the main
    // loop's, which may take it much later. Nothing from a line that cannot tell.
    virtual std::optional<double> received_at_s() const { return std::nullopt; }

    // Sends the bytes as they are; returns at once.
    virtual void write(std::string_view bytes) = 0;

    // wake is called, from whatever thread receives, when received bytes want the main loop:
    // the first line end after one of the marks (the receiver's prompts; every line end when
    // there are none, see LineEndWake), a receive queue half full, or the device going away or
    // coming back (a session record notes those). Set before open().
    virtual void set_wake(std::function<void()> wake, std::vector<std::string> marks) = 0;

    // False while the device has gone away (a USB adapter pulled, the far end hung up) and
    // the line waits for it to come back; a line that cannot tell is always connected. Safe
    // to call from any thread: the HTTP view reads it without waiting for the main loop.
    virtual bool connected() const { return true; }
    // How many times the device has gone away since the line was opened: a reply with bytes
    // from both sides of a hang-up is no whole reply. Safe to call from any thread.
    virtual unsigned long long hang_ups() const { return 0; }

    // Closes the line; closing a closed line does nothing.
    virtual void close() = 0;
};

}  // namespace rivo
