#include "platform/system/spawned_commands.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "platform/headless/journal_stream.hpp"

namespace rivo {
namespace {

namespace fs = std::filesystem;

// What the runner said, gathered from its thread.
struct Said {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::string> lines;
    std::vector<int> priorities;
    SpawnedCommands::Say sink() {
        return [this](int priority, const std::string& line) {
            std::lock_guard lock(mutex);
            lines.push_back(line);
            priorities.push_back(priority);
            changed.notify_all();
        };
    }
    // Waits (at most 10 s) until a line holds text.
    bool wait_for(const std::string& text) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(10), [&] {
            for (const auto& l : lines)
                if (l.find(text) != std::string::npos) return true;
            return false;
        });
    }
};

struct Script {
    explicit Script(const std::string& body) {
        path = fs::temp_directory_path() /
               ("rivo-hook-" + std::to_string(::getpid()) + "-" + std::to_string(++count) + ".sh");
        std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
        fs::permissions(path, fs::perms::owner_all);
    }
    ~Script() { fs::remove(path); }
    fs::path path;
    static inline int count = 0;
};

CommandRunner::Command command(const Script& script, std::vector<std::string> env = {}) {
    return {script.path.string(), {"the message"}, std::move(env), "on-event lock_lost"};
}

TEST(SpawnedCommands, OutputIsPassedOnPrefixedAndAFailingStatusIsSaid) {
    Said said;
    Script script("echo \"$1 $RIVO_EVENT ${RIVO_MQTT_PASSWORD:-withheld}\"; echo err >&2; exit 3");
    ::setenv("RIVO_MQTT_PASSWORD", "secret", 1);
    {
        SpawnedCommands runner(said.sink());
        ASSERT_TRUE(runner.submit(command(script, {"RIVO_EVENT=lock_lost"})));
        ASSERT_TRUE(said.wait_for("exited with status 3"));
    }
    ::unsetenv("RIVO_MQTT_PASSWORD");
    std::lock_guard lock(said.mutex);
    ASSERT_EQ(said.lines.size(), 3u);
    EXPECT_EQ(said.lines[0], "on-event lock_lost: the message lock_lost withheld");
    EXPECT_EQ(said.lines[1], "on-event lock_lost: err");
    EXPECT_EQ(said.lines[2], "on-event lock_lost: exited with status 3");
    EXPECT_EQ(said.priorities[2], 4);
}

TEST(SpawnedCommands, ACommandThatHangsIsKilledAtTheLimitAndTheNextRuns) {
    Said said;
    Script hangs("sleep 30");
    Script next("echo next");
    SpawnedCommands runner(said.sink(), 0.3);
    const auto before = std::chrono::steady_clock::now();
    ASSERT_TRUE(runner.submit(command(hangs)));
    ASSERT_TRUE(runner.submit(command(next)));
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(1));
    ASSERT_TRUE(said.wait_for("on-event lock_lost: next"));
    std::lock_guard lock(said.mutex);
    EXPECT_EQ(said.lines.at(0), "on-event lock_lost: killed after 0.3 s");
}

// A flood: submitting never waits for a command (each here would take the time limit); beyond the
// queue's limit the command is refused.
TEST(SpawnedCommands, AFullQueueRefusesAtOnce) {
    Said said;
    Script hangs("sleep 30");
    SpawnedCommands runner(said.sink(), 0.2, 0.1);
    int taken = 0;
    const auto before = std::chrono::steady_clock::now();
    for (int i = 0; i < 150; ++i) taken += runner.submit(command(hangs)) ? 1 : 0;
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(1));
    EXPECT_GE(taken, static_cast<int>(CommandRunner::kQueueLimit));
    EXPECT_LE(taken, static_cast<int>(CommandRunner::kQueueLimit) + 1);  // one may run already
}

TEST(SpawnedCommands, OnlyAnExecutableFileIsTakenForACommand) {
    Script script("exit 0");
    std::string why;
    EXPECT_TRUE(is_executable_file(script.path.string(), why));
    fs::permissions(script.path, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_FALSE(is_executable_file(script.path.string(), why));
    EXPECT_NE(why.find("not executable"), std::string::npos) << why;
    EXPECT_FALSE(is_executable_file("/nonexistent/hook", why));
    EXPECT_FALSE(is_executable_file("/tmp", why));
    EXPECT_NE(why.find("not a regular file"), std::string::npos) << why;
}

TEST(JournalStream, NamesADescriptorByDeviceAndInode) {
    struct stat st {};
    ASSERT_EQ(::fstat(2, &st), 0);
    const std::string own = std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino);
    EXPECT_TRUE(names_descriptor(own.c_str(), 2));
    EXPECT_FALSE(names_descriptor((own + "1").c_str(), 2));
    EXPECT_FALSE(names_descriptor("", 2));
    EXPECT_FALSE(names_descriptor(nullptr, 2));
    EXPECT_FALSE(names_descriptor((own + "x").c_str(), 2));
}

}  // namespace
}  // namespace rivo
