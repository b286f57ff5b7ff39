#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "core/settings_file.hpp"
#include "base/failure.hpp"
#include "platform/system/system_files.hpp"

namespace rivo {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

// The settings reader over the real file service, in a fresh directory of its own under the
// system's temporary directory, removed afterwards.
class SettingsFileOnDisk : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "rivo-settings-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        directory_ = pattern;
    }
    void TearDown() override {
        std::error_code ignored;
        fs::permissions(path(), fs::perms::owner_all, ignored);
        fs::remove_all(directory_, ignored);
    }

    std::string path() const { return (directory_ / "RIVO.SET").string(); }

    void write(const std::string& bytes) const {
        std::ofstream out(path(), std::ios::binary);
        out << bytes;
        ASSERT_TRUE(out.good());
    }

    // The failure message of reading the file at path, or a note that it was read.
    std::string failure_of_reading(const std::string& path) {
        try {
            read_settings_file(files_, path);
            return "(read without failure)";
        } catch (const Failure& failure) {
            return failure.what();
        }
    }

    fs::path directory_;
    SystemFiles files_;
};

TEST_F(SettingsFileOnDisk, ReadsTheFieldsOfAFile) {
    write("1\r\n9600\r\n30\r\n0.05\r\n0\r\n");
    EXPECT_EQ(read_settings_file(files_, path()), (Settings{"1", "9600", 30, 0.05f, "0"}));
}

TEST_F(SettingsFileOnDisk, ReportsFilesThatCannotBeRead) {
    EXPECT_EQ(failure_of_reading(path()), "File not found");
    EXPECT_EQ(failure_of_reading((directory_ / "absent" / "RIVO.SET").string()), "File not found");
    EXPECT_EQ(failure_of_reading(directory_.string()), "Path/File access error");
    write("");
    EXPECT_EQ(failure_of_reading(path()), "Input past end of file");
    // Any other error of the host is told in the host's own words.
    EXPECT_EQ(failure_of_reading(path() + "/RIVO.SET"), "Not a directory");
    // A name with a byte 0 in it would silently name a different file.
    EXPECT_EQ(failure_of_reading(path() + "\0.bak"s), "Bad file name");
}

TEST_F(SettingsFileOnDisk, FileWithoutReadPermissionIsAnAccessError) {
    write("1,9600,30,0.05,0");
    fs::permissions(path(), fs::perms::owner_write);
    // Others may pass through the directory, so only the file's own bits refuse the read.
    fs::permissions(directory_,
                    fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    // Permission bits do not stop root, so the check runs in a child that drops to an
    // ordinary user first when the tests run as root.
    EXPECT_EXIT(
        {
            if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) {
                std::_Exit(2);
            }
            std::_Exit(failure_of_reading(path()) == "Path/File access error" ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(SettingsFileOnDisk, FileLockedExclusivelyByAnotherProgramIsPermissionDenied) {
    write("1,9600,30,0.05,0");
    const int holder = ::open(path().c_str(), O_RDONLY);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);
    EXPECT_EQ(failure_of_reading(path()), "Permission denied");
    // Held shared, the file may still be read.
    ASSERT_EQ(::flock(holder, LOCK_SH | LOCK_NB), 0);
    EXPECT_EQ(read_settings_file(files_, path()).line_speed, "9600");
    ::close(holder);
}

TEST_F(SettingsFileOnDisk, ReadsOnlyTheFrontOfAHugeFile) {
    write("1,9600,30,0.05,0\r\n" + std::string(4 << 20, 'x'));
    EXPECT_EQ(read_settings_file(files_, path()), (Settings{"1", "9600", 30, 0.05f, "0"}));
}

TEST_F(SettingsFileOnDisk, FieldsRunningPastTheReadLimitFailInsteadOfBeingCut) {
    const std::string front = "1,9600,30,0.05,";
    const std::string spare(kSettingsReadLimit - front.size(), 's');
    write(front + spare);
    EXPECT_EQ(read_settings_file(files_, path()).spare_field, spare);  // ends exactly at the limit

    write(front + spare + "s");
    EXPECT_EQ(failure_of_reading(path()), "Settings file too long");

    write(std::string(kSettingsReadLimit + 10, '9') + ",9600,30,0.05,0");
    EXPECT_EQ(failure_of_reading(path()), "Settings file too long");

    write(std::string(kSettingsReadLimit + 10, ' ') + "1,9600,30,0.05,0");
    EXPECT_EQ(failure_of_reading(path()), "Settings file too long");
}

// What a wait tick throws to end a read, as the monitor does when asked to stop.
struct StopAsked {};

TEST_F(SettingsFileOnDisk, FifoIsReadAsItsWriterDeliversAndEndsWhenTheWriterCloses) {
    ASSERT_EQ(::mkfifo(path().c_str(), 0600), 0);
    std::thread writer([this] {
        // Opening for writing waits until the reader has the FIFO open.
        std::ofstream out(path(), std::ios::binary);
        out << "1,9600," << std::flush;
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        out << "30,0.05,0";
    });
    int ticks = 0;
    const Settings settings = read_settings_file(files_, path(), [&] { ++ticks; });
    writer.join();
    EXPECT_EQ(settings, (Settings{"1", "9600", 30, 0.05f, "0"}));
    EXPECT_GT(ticks, 0);  // the pause in the middle was waited out with ticks
}

TEST_F(SettingsFileOnDisk, FifoWithoutWriterWaitsWithTicksUntilATickEndsTheRead) {
    ASSERT_EQ(::mkfifo(path().c_str(), 0600), 0);
    int ticks = 0;
    EXPECT_THROW(read_settings_file(files_, path(),
                                    [&] {
                                        if (++ticks == 3) throw StopAsked{};
                                    }),
                 StopAsked);
    EXPECT_EQ(ticks, 3);
    // The read left nothing open: a writer now finds no reader and is refused at once.
    EXPECT_LT(::open(path().c_str(), O_WRONLY | O_NONBLOCK), 0);
    EXPECT_EQ(errno, ENXIO);
}

TEST_F(SettingsFileOnDisk, FifoWhoseWriterLeavesWithoutWritingIsAnEmptyFile) {
    ASSERT_EQ(::mkfifo(path().c_str(), 0600), 0);
    std::thread writer([this] { std::ofstream out(path(), std::ios::binary); });
    EXPECT_EQ(failure_of_reading(path()), "Input past end of file");
    writer.join();
}

}  // namespace
}  // namespace rivo
