#include "outputs/line_writer.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <sstream>

#include "outputs/reopen_signal.hpp"

namespace rivo::outputs {
namespace {

namespace fs = std::filesystem;

std::string contents(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

struct LineWriterTest : ::testing::Test {
    fs::path folder = fs::temp_directory_path() /
                      ("rivo-line-writer-" + std::to_string(::getpid()) + "-" +
                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::ostringstream errors;
    void SetUp() override {
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }
};

TEST_F(LineWriterTest, HeaderOnlyAtTheTopOfAnEmptyFileThenWholeLinesAppended) {
    const fs::path path = folder / "log.csv";
    {
        LineWriter writer(path.string(), "data log", errors);
        writer.set_header("a,b");
        writer.write("1,2\n");
        writer.write("3,4\n");
    }
    {
        LineWriter writer(path.string(), "data log", errors);  // a second run appends
        writer.set_header("a,b");
        writer.write("5,6\n");
    }
    EXPECT_EQ(contents(path), "a,b\n1,2\n3,4\n5,6\n");
    EXPECT_EQ(errors.str(), "");
}

// logrotate's copytruncate: the file is copied away and cut to nothing (or to less than was
// written) under the open descriptor; the next record starts a new file, header first.
TEST_F(LineWriterTest, AFileCutShortUnderTheWriterGetsItsHeaderAgain) {
    const fs::path path = folder / "log.csv";
    LineWriter writer(path.string(), "data log", errors);
    writer.set_header("a,b");
    writer.write("1,2\n");
    fs::resize_file(path, 0);
    writer.write("3,4\n");
    EXPECT_EQ(contents(path), "a,b\n3,4\n");
    writer.write("5,6\n");
    fs::resize_file(path, 6);  // cut inside a line
    writer.write("7,8\n");
    EXPECT_EQ(contents(path), "a,b\n3,\na,b\n7,8\n");
    // Grown by someone else: not a cut, nothing is repeated.
    { std::ofstream(path, std::ios::app) << "x,y\n"; }
    writer.write("9,0\n");
    EXPECT_EQ(contents(path), "a,b\n3,\na,b\n7,8\nx,y\n9,0\n");
}

TEST_F(LineWriterTest, AFileThatCannotBeOpenedIsRefusedWithItsNameAndReason) {
    const std::string path = (folder / "missing" / "log.csv").string();
    try {
        LineWriter writer(path, "data log", errors);
        FAIL() << "opened " << path;
    } catch (const std::runtime_error& error) {
        EXPECT_EQ(std::string(error.what()),
                  "cannot open the data log " + path + ": No such file or directory");
    }
}

// A full disk, then log rotation onto a good file: said once, counted, and reported.
TEST_F(LineWriterTest, FailingWritesAreSaidOnceCountedAndReportedWhenAReopenWorks) {
    const fs::path link = folder / "log.csv";
    const fs::path good = folder / "good.csv";
    fs::create_symlink("/dev/full", link);
    LineWriter writer(link.string(), "data log", errors);
    writer.set_header("h");
    for (int i = 0; i < 3; ++i) writer.write("row\n");
    EXPECT_EQ(writer.lost(), 3);
    EXPECT_EQ(errors.str(), "rivo-monitor: cannot write the data log " + link.string() +
                                " (No space left on device); counting what is lost until it "
                                "works again\n");

    fs::remove(link);
    fs::create_symlink(good, link);
    writer.write("still lost\n");  // no SIGHUP yet: the old descriptor is still /dev/full
    note_hangup();
    writer.write("row 5\n");
    EXPECT_EQ(contents(good), "h\nrow 5\n");
    EXPECT_NE(errors.str().find("rivo-monitor: the data log " + link.string() +
                                " is written again; 4 records were lost\n"),
              std::string::npos)
        << errors.str();
    EXPECT_EQ(writer.lost(), 0);
}

TEST_F(LineWriterTest, AReopenThatFailsIsCountedAndTriedAgainWithTheNextRecord) {
    const fs::path path = folder / "log.csv";
    LineWriter writer(path.string(), "data log", errors);
    writer.write("1\n");
    fs::rename(folder, folder.string() + "-moved");  // the folder went away (stick pulled)
    note_hangup();
    writer.write("2\n");
    EXPECT_EQ(writer.lost(), 1);
    fs::rename(folder.string() + "-moved", folder);
    fs::remove(path);
    writer.write("3\n");
    EXPECT_EQ(contents(path), "3\n");
    EXPECT_NE(errors.str().find("1 record was lost"), std::string::npos) << errors.str();
}

// The file size limit (ulimit -f) stops a write part of the way through a record, as a full
// disk does: the part is cut off again, so the file holds whole records only, and the count of
// those lost is exact. The same for standard output sent to a file (`--log - >rivo.csv`, which
// is not opened for appending).
TEST_F(LineWriterTest, ARecordWrittenOnlyInPartIsCutOffTheFileAndCounted) {
    const std::string record = std::string(149, 'r') + "\n";
    std::string expected = std::string(49, 'h') + "\n";
    for (int i = 0; i < 7; ++i) expected += record;
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto previous_action = std::signal(SIGXFSZ, SIG_IGN);
    for (const bool standard_output : {false, true}) {
        const fs::path path = folder / (standard_output ? "stdout.csv" : "log.csv");
        std::fflush(stdout);
        const int saved_stdout = ::dup(STDOUT_FILENO);
        if (standard_output) {
            const int file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            ::dup2(file, STDOUT_FILENO);
            ::close(file);
        }
        std::size_t kept_size = 0;
        long long lost = 0;
        {
            LineWriter writer(standard_output ? "-" : path.string(), "data log", errors);
            writer.set_header(std::string(49, 'h'));  // 50 bytes with its line end
            rlimit limit = saved;
            limit.rlim_cur = 1000;  // room for the header and six records, and 50 bytes more
            ::setrlimit(RLIMIT_FSIZE, &limit);
            for (int i = 0; i < 9; ++i) writer.write(record);
            kept_size = contents(path).size();
            ::setrlimit(RLIMIT_FSIZE, &saved);
            lost = writer.lost();
            writer.write(record);
        }
        ::dup2(saved_stdout, STDOUT_FILENO);
        ::close(saved_stdout);
        EXPECT_EQ(kept_size, 50u + 6 * record.size()) << path;
        EXPECT_EQ(lost, 3) << path;
        EXPECT_EQ(contents(path), expected) << path;
    }
    std::signal(SIGXFSZ, previous_action);
    EXPECT_NE(errors.str().find("(File too large); counting what is lost"), std::string::npos)
        << errors.str();
    EXPECT_NE(errors.str().find("is written again; 3 records were lost"), std::string::npos)
        << errors.str();
}

// A run that was killed or lost its power part of the way through a line: the next run starts
// on a line of its own instead of running its first record into the cut one.
TEST_F(LineWriterTest, AFileEndingInsideALineGetsItsNextRecordOnALineOfItsOwn) {
    const fs::path path = folder / "log.csv";
    std::ofstream(path) << "h\n1,2\n3,";
    {
        LineWriter writer(path.string(), "data log", errors);
        writer.set_header("h");
        writer.write("5,6\n");
        writer.write("7,8\n");
    }
    EXPECT_EQ(contents(path), "h\n1,2\n3,\n5,6\n7,8\n");
}

// The folder removed under a running monitor: said once, not a record goes into the void,
// every one counted (a SIGHUP meanwhile included), and the file made anew once the folder is
// back.
TEST_F(LineWriterTest, ARemovedFileIsSaidOnceCountedAndMadeAnewWhenItsFolderIsBack) {
    const fs::path logs = folder / "logs";
    fs::create_directories(logs);
    const fs::path path = logs / "log.csv";
    LineWriter writer(path.string(), "data log", errors);
    writer.set_header("h");
    writer.write("1\n");
    fs::remove_all(logs);
    writer.write("2\n");
    writer.write("3\n");
    note_hangup();
    writer.write("4\n");
    EXPECT_EQ(writer.lost(), 3);
    EXPECT_EQ(errors.str(), "rivo-monitor: cannot write the data log " + path.string() +
                                " (it was removed or replaced; reopening it: No such file or "
                                "directory); counting what is lost until it works again\n");
    fs::create_directories(logs);
    writer.write("5\n");
    EXPECT_EQ(contents(path), "h\n5\n");
    EXPECT_NE(errors.str().find("is written again; 3 records were lost\n"), std::string::npos)
        << errors.str();

    // Removed with its folder still there, or replaced by another file: nothing is lost, the
    // records go on in the file the path now names.
    fs::remove(path);
    writer.write("6\n");
    std::ofstream(folder / "other.csv") << "h\n";
    fs::rename(folder / "other.csv", path);
    writer.write("7\n");
    EXPECT_EQ(contents(path), "h\n7\n");
    EXPECT_EQ(writer.lost(), 0);
}

// At start a FIFO without a reader is waited for, and a stop ends the wait.
TEST_F(LineWriterTest, AStopEndsTheWaitForAFifosReader) {
    const fs::path path = folder / "log.fifo";
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    int asked = 0;
    EXPECT_THROW(LineWriter(path.string(), "data log", errors, [&] { return ++asked > 3; }),
                 StoppedWhileOpening);
    EXPECT_EQ(errors.str(), "rivo-monitor: the data log " + path.string() +
                                " is a FIFO with no reader; waiting for one\n");
    // A reader that comes during the wait ends it.
    int reader = -1;
    LineWriter writer(path.string(), "data log", errors, [&] {
        if (reader < 0) reader = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
        return false;
    });
    writer.write("row\n");
    char got[8] = {};
    EXPECT_EQ(::read(reader, got, sizeof got), 4);
    EXPECT_STREQ(got, "row\n");
    ::close(reader);
}

// "-" on a pipe whose reader has stopped: the monitor must not wait for it. A full pipe loses
// whole records (counted), never part of one, and says so once.
TEST_F(LineWriterTest, StandardOutputOnAStalledPipeLosesWholeRecordsWithoutWaiting) {
    int pipe_fds[2];
    ASSERT_EQ(::pipe(pipe_fds), 0);
    std::fflush(stdout);
    const int saved_stdout = ::dup(STDOUT_FILENO);
    ::dup2(pipe_fds[1], STDOUT_FILENO);
    const std::string record(100, 'x');
    long long lost = 0;
    std::string drained;
    {
        LineWriter writer("-", "data log", errors);
        for (int i = 0; i < 2000; ++i) writer.write(record + "\n");  // far beyond the pipe
        lost = writer.lost();
        // Standard error may share the pipe (2>&1): between records it still waits for room,
        // so that its messages are never dropped.
        EXPECT_EQ(::fcntl(STDOUT_FILENO, F_GETFL) & O_NONBLOCK, 0);
        char buffer[4096];
        ssize_t n = 0;
        ::fcntl(pipe_fds[0], F_SETFL, O_NONBLOCK);
        while ((n = ::read(pipe_fds[0], buffer, sizeof buffer)) > 0) drained.append(buffer, n);
        writer.write("after\n");
    }
    ::dup2(saved_stdout, STDOUT_FILENO);
    ::close(saved_stdout);
    std::string rest;
    char buffer[4096];
    ssize_t n = 0;
    while ((n = ::read(pipe_fds[0], buffer, sizeof buffer)) > 0) rest.append(buffer, n);
    ::close(pipe_fds[0]);
    ::close(pipe_fds[1]);

    EXPECT_GT(lost, 0);
    EXPECT_EQ(drained.size() % (record.size() + 1), 0u) << "a record was cut";
    EXPECT_EQ(rest, "after\n");
    EXPECT_NE(errors.str().find("cannot write the data log on standard output"), std::string::npos)
        << errors.str();
    EXPECT_NE(errors.str().find(std::to_string(lost) + " records were lost"), std::string::npos)
        << errors.str();
}

// Runs the writes on a thread of their own; true when they ended within a few seconds. If not,
// unstick ends what they wait for (so the test itself cannot hang) before it says false.
bool ends_without_waiting(const std::function<void()>& writes,
                          const std::function<void()>& unstick) {
    auto done = std::async(std::launch::async, writes);
    if (done.wait_for(std::chrono::seconds(5)) == std::future_status::ready) return true;
    while (done.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready) unstick();
    return false;
}

// A FIFO log whose reader stops reading, then one that nobody reads after a rotation: the
// monitor waits for neither; the records lost are counted.
TEST_F(LineWriterTest, AFifoWhoseReaderStallsOrIsGoneNeverMakesTheMonitorWait) {
    const fs::path path = folder / "log.fifo";
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    const int reader = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    LineWriter writer(path.string(), "data log", errors);
    const auto drain = [reader] {
        char buffer[65536];
        while (::read(reader, buffer, sizeof buffer) > 0) {
        }
    };
    const std::string record(100, 'x');
    EXPECT_TRUE(ends_without_waiting(
        [&] {
            for (int i = 0; i < 2000; ++i) writer.write(record + "\n");  // far beyond the pipe
        },
        drain));
    EXPECT_GT(writer.lost(), 0);

    ::close(reader);
    note_hangup();
    int late_reader = -1;
    EXPECT_TRUE(ends_without_waiting([&] { writer.write("nobody reads this\n"); },
                                     [&] {
                                         if (late_reader < 0)
                                             late_reader =
                                                 ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
                                     }));
    if (late_reader >= 0) ::close(late_reader);
    EXPECT_NE(errors.str().find("cannot write the data log " + path.string()), std::string::npos)
        << errors.str();
}

}  // namespace
}  // namespace rivo::outputs
