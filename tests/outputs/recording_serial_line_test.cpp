#include "outputs/recording_serial_line.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <utility>
#include <vector>

#include "base/failure.hpp"
#include "tests/support/fake_clock.hpp"
#include "tests/support/fake_serial_line.hpp"

namespace rivo::outputs {
namespace {

namespace fs = std::filesystem;

TEST(RecordingSerialLine, RecordsTheExchangeAndPassesEverythingOnUnchanged) {
    const fs::path path =
        fs::temp_directory_path() / ("rivo-recording-" + std::to_string(::getpid()) + ".txt");
    fs::remove(path);
    testing::FakeClock clock;
    testing::FakeSerialLine fake(clock);
    std::ostringstream errors;
    {
        LineWriter file(path.string(), "session record", errors);
        RecordingSerialLine line(fake, clock, file, "rivo-monitor test");
        line.open("COM1:9600,N,8,1,RS,CS0,DS0,RB4096");
        fake.arrive("*CLS\r\nscpi>", 0.02);
        clock.advance(0.01);
        for (const char c : std::string("*CLS\r")) line.write(std::string(1, c));
        clock.advance(0.1);
        std::string seen;
        while (line.bytes_waiting() > 0) seen.push_back(static_cast<char>(line.read()));
        EXPECT_EQ(seen, "*CLS\r\nscpi>");
        clock.advance(2);
        fake.arrive_with_line_error('x');
        EXPECT_EQ(line.bytes_waiting(), 1u);
        EXPECT_THROW(line.read(), Failure);
        line.close();
    }
    EXPECT_EQ(fake.written_text(), "*CLS\r");
    std::ifstream in(path);
    std::string header;
    std::getline(in, header);
    EXPECT_EQ(header.rfind("# rivo session record 1, by rivo-monitor test, started "
                           "2026-01-01T12:00:00.000Z",
                           0),
              0u)
        << header;
    std::ostringstream rest;
    rest << in.rdbuf();
    EXPECT_EQ(rest.str(),
              "0.000000 = open COM1:9600,N,8,1,RS,CS0,DS0,RB4096\n"
              "0.010000 > *CLS\\r\n"
              "0.020000 < *CLS\\r\\n\n"
              "0.020000 < scpi>\n"
              "2.110000 = read-failed Device I/O error\n"
              "2.110000 = close\n");
    EXPECT_EQ(errors.str(), "");
    fs::remove(path);
}

// Runs script on a recording line over a fake one, opened at time 0, and gives the record's
// entries after the open.
std::string entries_after_open(
    const std::function<void(testing::FakeClock&, testing::FakeSerialLine&, SerialLine&)>& script) {
    const fs::path path =
        fs::temp_directory_path() / ("rivo-entries-" + std::to_string(::getpid()) + ".txt");
    fs::remove(path);
    testing::FakeClock clock;
    testing::FakeSerialLine fake(clock);
    std::ostringstream errors;
    {
        LineWriter file(path.string(), "session record", errors);
        RecordingSerialLine line(fake, clock, file, "rivo-monitor test");
        line.open("COM1:9600,N,8,1,RS,CS0,DS0,RB4096");
        script(clock, fake, line);
    }
    std::ifstream in(path);
    std::string skipped;
    std::getline(in, skipped);  // the header
    std::getline(in, skipped);  // the open
    std::ostringstream rest;
    rest << in.rdbuf() << errors.str();
    fs::remove(path);
    return rest.str();
}

// Received bytes carry the time they came off the line, however late the monitor reads them, so
// an entry ends at a pause only where the line paused.
TEST(RecordingSerialLine, StampsReceivedBytesWhenTheyArrivedNotWhenTheyWereRead) {
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, double>> arrivals;  // bytes and when they came
        const char* expected;
    };
    const std::vector<Case> cases = {
        {"a line read a second late is one entry at its arrival",
         {{"scp", 1.0}, {"i>", 1.03}},
         "1.030000 < scpi>\n"},
        {"a real pause splits it, whenever it is read",
         {{"ab", 1.0}, {"cd\n", 1.7}},
         "1.000000 < ab\n1.700000 < cd\\n\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string entries = entries_after_open(
            [&c](testing::FakeClock& clock, testing::FakeSerialLine& fake, SerialLine& line) {
                for (const auto& [bytes, at_s] : c.arrivals) fake.arrive(bytes, at_s);
                clock.advance(2.0);  // the main loop was busy sending a command
                while (line.bytes_waiting() > 0) line.read();
            });
        EXPECT_EQ(entries, c.expected);  // and nothing said on the error stream
    }
}

// A record file removed (or rotated) under the monitor: the new file starts with the header
// too, so that it replays on its own; one appended to gets a header of its own session.
TEST(RecordingSerialLine, EveryFileTheRecordGoesToStartsWithAHeader) {
    const fs::path path =
        fs::temp_directory_path() / ("rivo-recording-new-" + std::to_string(::getpid()) + ".txt");
    fs::remove(path);
    testing::FakeClock clock;
    testing::FakeSerialLine fake(clock);
    std::ostringstream errors;
    const auto headers = [&path] {
        std::ifstream in(path);
        int count = 0;
        for (std::string line; std::getline(in, line);)
            count += line.rfind("# rivo session record 1, by rivo-monitor test", 0) == 0;
        return count;
    };
    for (int run = 1; run <= 2; ++run) {
        LineWriter file(path.string(), "session record", errors);
        RecordingSerialLine line(fake, clock, file, "rivo-monitor test");
        line.open("COM1:9600,N,8,1,RS,CS0,DS0,RB4096");
        line.bytes_waiting();  // nothing queued: the open goes out to the record
        EXPECT_EQ(headers(), run);
        if (run == 2) break;
        fs::remove(path);
        line.write("*CLS\r");
        line.close();  // the command goes out to the record with the close behind it
        EXPECT_EQ(headers(), 1);
    }
    EXPECT_EQ(errors.str(), "rivo-monitor: the session record " + path.string() +
                                " was removed or replaced; going on in a new file there\n");
    fs::remove(path);
}

// An event found while bytes that came before it still wait in the queue (the line hung up as
// the monitor was sending) stands after them: the prompt keeps its own entry and time ahead of
// the command, and nothing received before the hang-up is written after it.
TEST(RecordingSerialLine, AnEventWaitsForTheBytesThatCameBeforeIt) {
    const std::string entries = entries_after_open(
        [](testing::FakeClock& clock, testing::FakeSerialLine& fake, SerialLine& line) {
            fake.arrive("scpi>", 1.0);
            fake.arrive("A", 1.55);
            clock.advance(1.5);
            line.write("A");
            clock.advance(0.1);
            line.write("\r");
            clock.advance(0.1);
            fake.set_connected(false);
            EXPECT_EQ(line.bytes_waiting(), 6u);  // sees the hang-up with the bytes still queued
            std::string seen;
            while (line.bytes_waiting() > 0) seen.push_back(static_cast<char>(line.read()));
            EXPECT_EQ(seen, "scpi>A");
        });
    EXPECT_EQ(entries,
              "1.000000 < scpi>\n"
              "1.600000 > A\\r\n"
              "1.550000 < A\n"
              "1.700000 = hang-up\n");
}

}  // namespace
}  // namespace rivo::outputs
