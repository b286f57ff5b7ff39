#include "platform/serial/termios_serial_line.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <string>
#include <thread>

#include "host/device_string.hpp"
#include "base/failure.hpp"
#include "platform/system/system_clock.hpp"
#include "platform/serial/termios_device.hpp"
#include "tests/platform/serial/pty_pair.hpp"

namespace rivo {
namespace {

using namespace std::chrono_literals;
using testing::eventually;
using testing::PtyPair;
using testing::TempDir;

std::string device_string_for(const std::string& path, const std::string& speed = "9600") {
    return "COM" + path + ":" + speed + std::string(kSerialLineOptions);
}

template <typename Action>
std::string failure_of(Action action) {
    try {
        action();
    } catch (const Failure& failure) {
        return failure.what();
    }
    return "(no failure)";
}

std::string read_all(SerialLine& line) {
    std::string bytes;
    while (line.bytes_waiting() > 0) bytes.push_back(static_cast<char>(line.read()));
    return bytes;
}

// The receiver's end is a pseudo-terminal master; the line opens a symlink to the slave, the
// way the simulator offers its port.
class SerialLineOverPty : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_GE(pty.master(), 0);
        testing::point_symlink(link, pty.slave_path());
    }

    void open_line() { line.open(device_string_for(link)); }

    TempDir dir;
    std::string link = dir.path() + "/receiver";
    PtyPair pty;
    TermiosSerialLine line;
};

TEST_F(SerialLineOverPty, CarriesBytesBothWaysUnchanged) {
    open_line();
    // Carriage returns, line feeds, 0xFF and control characters pass as they are: raw mode,
    // and the driver's doubled 0xFF is undone.
    const std::string from_receiver = std::string("scpi>\r\n\xff\x00\x03\x11\x13", 11);
    pty.write(from_receiver);
    ASSERT_TRUE(eventually([&] { return line.bytes_waiting() == from_receiver.size(); }));
    EXPECT_EQ(read_all(line), from_receiver);

    line.write(":SYST:STAT?\r");
    EXPECT_EQ(pty.read(12, 2s), ":SYST:STAT?\r");
}

// Each byte keeps the time the reader thread took it off the device, on the clock the session
// record reads, however long it then waits in the queue.
TEST_F(SerialLineOverPty, StampsEachByteWhenItCameOffTheLineNotWhenItIsRead) {
    SystemClock clock;
    open_line();
    const double written_s = clock.monotonic_s();
    pty.write("scpi>");
    ASSERT_TRUE(eventually([&] { return line.bytes_waiting() == 5; }));
    const double arrived_by_s = clock.monotonic_s();
    std::this_thread::sleep_for(400ms);  // the main loop busy elsewhere
    line.read();
    ASSERT_TRUE(line.received_at_s().has_value());
    EXPECT_GE(*line.received_at_s(), written_s);
    EXPECT_LE(*line.received_at_s(), arrived_by_s);
}

// The reader wakes the main loop at the line end after a prompt, not for every line of a reply:
// the bytes before it wait in the queue all the same.
TEST_F(SerialLineOverPty, WakesAtTheLineEndAfterAPromptAndHoldsEverythingElse) {
    std::atomic<int> wakes{0};
    line.set_wake([&] { ++wakes; }, {"scpi>", "E-113>"});
    open_line();
    const std::string reply = "line one\r\nline two\r\nscpi>";
    pty.write(reply);
    ASSERT_TRUE(eventually([&] { return line.bytes_waiting() == reply.size(); }));
    std::this_thread::sleep_for(100ms);  // past the reader's gathering pause
    EXPECT_EQ(wakes.load(), 0);
    pty.write(":SYST:STAT?\r\n");
    EXPECT_TRUE(eventually([&] { return wakes.load() == 1; }));
    EXPECT_EQ(read_all(line), reply + ":SYST:STAT?\r\n");
}

// The line settings as the device holds them, read back through the pseudo-terminal (whose
// master sees the settings of its slave): every listed speed, 8 data bits, no parity, one stop
// bit, no hardware or software flow control, raw bytes both ways. A pseudo-terminal has no
// modem lines (TIOCMGET fails with ENOTTY), so DTR and RTS are checked through the modem-line
// request below.
TEST_F(SerialLineOverPty, SetsEachListedSpeedWithEightDataBitsNoParityOneStopBitNoFlowControl) {
    const struct {
        const char* speed;
        speed_t constant;
    } speeds[] = {{"75", B75},     {"110", B110},   {"150", B150},     {"300", B300},
                  {"600", B600},   {"1200", B1200}, {"1800", B1800},   {"2400", B2400},
                  {"4800", B4800}, {"9600", B9600}, {"19200", B19200}, {"", B300}};
    for (const auto& c : speeds) {
        SCOPED_TRACE(std::string("speed \"") + c.speed + "\"");
        TermiosSerialLine at_speed;
        at_speed.open(device_string_for(link, c.speed));
        termios settings{};
        ASSERT_EQ(tcgetattr(pty.master(), &settings), 0);
        EXPECT_EQ(cfgetospeed(&settings), c.constant);
        EXPECT_EQ(cfgetispeed(&settings), c.constant);
        EXPECT_EQ(settings.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
        EXPECT_EQ(settings.c_cflag & (PARENB | CSTOPB | CRTSCTS), 0u);
        EXPECT_EQ(settings.c_cflag & (CLOCAL | CREAD), static_cast<tcflag_t>(CLOCAL | CREAD));
        EXPECT_EQ(settings.c_iflag & (IXON | IXOFF | IXANY), 0u);
        EXPECT_EQ(settings.c_lflag & (ICANON | ECHO | ISIG), 0u);
        EXPECT_EQ(settings.c_oflag & OPOST, 0u);
        at_speed.close();
    }
}

TEST(ModemLines, DtrEndsUpRaisedAndRtsLoweredWhateverTheyWereBefore) {
    // The modem-line register of a serial port, as TIOCMBIS and TIOCMBIC change it.
    static int lines = 0;
    const ModemLineControl port = [](int, unsigned long request, int* bits) {
        if (request == TIOCMBIS) {
            lines |= *bits;
        } else if (request == TIOCMBIC) {
            lines &= ~*bits;
        } else {
            return -1;
        }
        return 0;
    };
    for (const int before : {TIOCM_DTR | TIOCM_RTS, 0, TIOCM_RTS}) {  // open() raises both
        lines = before;
        request_modem_lines(3, port);
        EXPECT_EQ(lines & (TIOCM_DTR | TIOCM_RTS), TIOCM_DTR) << "lines before: " << before;
    }
}

TEST_F(SerialLineOverPty, OverflowFailsOneReadAfterMoreThanTheQueueHoldsAndThenReadsGoOn) {
    open_line();
    std::string burst;
    for (int i = 0; i < 5000; ++i) burst.push_back(static_cast<char>('0' + i % 10));
    pty.write(burst);
    ASSERT_TRUE(eventually([&] { return line.bytes_dropped() == 5000 - 4096; }));

    EXPECT_EQ(line.bytes_waiting(), 4096u);
    EXPECT_EQ(failure_of([&] { line.read(); }), message::kBufferOverflow);
    EXPECT_EQ(line.bytes_waiting(), 4096u);  // the failed read took nothing
    EXPECT_EQ(line.read(), '0');
    EXPECT_EQ(line.read(), '1');
    EXPECT_EQ(line.bytes_waiting(), 4094u);
}

TEST_F(SerialLineOverPty, ReadWithNothingWaitingFailsRatherThanMakeUpAByte) {
    open_line();
    EXPECT_EQ(failure_of([&] { line.read(); }), message::kInputPastEnd);
}

TEST_F(SerialLineOverPty, SecondOpenOfTheSamePortFailsAndNamesTheProgramHoldingIt) {
    open_line();
    std::string program;
    std::getline(std::ifstream("/proc/self/comm"), program);
    TermiosSerialLine second;
    EXPECT_EQ(failure_of([&] { second.open(device_string_for(link)); }),
              "Device unavailable: " + link + " is in use by " + program + " (pid " +
                  std::to_string(getpid()) + ")");
    // The first line still works.
    pty.write("ok");
    EXPECT_TRUE(eventually([&] { return line.bytes_waiting() == 2; }));
}

TEST_F(SerialLineOverPty, SurvivesTheFarEndGoingAwayAndReopensThePathWhenItIsBack) {
    open_line();
    pty.write("before");
    ASSERT_TRUE(eventually([&] { return line.bytes_waiting() == 6; }));

    pty.close();
    ASSERT_TRUE(eventually([&] { return !line.connected(); }));
    EXPECT_EQ(read_all(line), "before");  // what had arrived is kept
    EXPECT_EQ(line.bytes_waiting(), 0u);
    EXPECT_EQ(failure_of([&] { line.write("x"); }), message::kDeviceIoError);

    PtyPair back;
    ASSERT_GE(back.master(), 0);
    testing::point_symlink(link, back.slave_path());
    ASSERT_TRUE(eventually([&] { return line.connected(); }));
    back.write("after");
    ASSERT_TRUE(eventually([&] { return line.bytes_waiting() == 5; }));
    EXPECT_EQ(read_all(line), "after");
    line.write("*CLS\r");
    EXPECT_EQ(back.read(5, 2s), "*CLS\r");
}

// The exclusive mode stays with the terminal while anyone still has it open, as the simulator
// keeps its far side: left set, it would refuse the next monitor's open (EBUSY for anyone but
// root) after the first one quits.
TEST_F(SerialLineOverPty, ClosingGivesUpTheExclusiveClaimWhileTheReceiverSideStaysOpen) {
    const int held = ::open(pty.slave_path().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(held, 0);
    const auto exclusive = [held] {
        int on = -1;
        EXPECT_EQ(ioctl(held, TIOCGEXCL, &on), 0);
        return on;
    };
    open_line();
    EXPECT_EQ(exclusive(), 1);
    line.close();
    EXPECT_EQ(exclusive(), 0);
    ::close(held);
}

TEST_F(SerialLineOverPty, ClosedLineHasNothingWaitingAndRefusesWrites) {
    open_line();
    line.close();
    line.close();  // a second close does nothing
    EXPECT_FALSE(line.is_open());
    EXPECT_EQ(line.bytes_waiting(), 0u);
    EXPECT_EQ(failure_of([&] { line.write("x"); }), message::kDeviceIoError);
}

TEST(TermiosSerialLine, OpenFailsForMissingDevicesAndFilesThatAreNoDevice) {
    TempDir dir;
    const std::string plain_file = dir.path() + "/RIVO.SET";
    std::ofstream(plain_file) << "not a device\n";
    TermiosSerialLine line;
    EXPECT_EQ(failure_of([&] { line.open(device_string_for(dir.path() + "/missing")); }),
              message::kDeviceUnavailable);
    EXPECT_EQ(failure_of([&] { line.open(device_string_for(plain_file)); }),
              message::kDeviceUnavailable);
    EXPECT_EQ(failure_of([&] { line.open(device_string_for(plain_file, "115200")); }),
              message::kBadFileName);
    EXPECT_FALSE(line.is_open());
}

}  // namespace
}  // namespace rivo
