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
    // Of the monitor's environment its own settings (the unit's RIVO_OPTIONS and RIVO_HTTP, the
    // broker's password) and the service manager's socket stay the monitor's; the event's
    // variables are set, and the command's own settings (RIVO_MAIL_TO) pass.
    Script script(
        "echo \"$1 $RIVO_EVENT ${RIVO_MQTT_PASSWORD:-withheld} ${RIVO_OPTIONS:-withheld} "
        "${RIVO_HTTP:-withheld} ${NOTIFY_SOCKET:-withheld} ${WATCHDOG_USEC:-withheld} "
        "$RIVO_MAIL_TO\"; echo err >&2; exit 3");
    const char* withheld[] = {"RIVO_MQTT_PASSWORD", "RIVO_OPTIONS",  "RIVO_HTTP",
                              "NOTIFY_SOCKET",      "WATCHDOG_USEC", "RIVO_EVENT"};
    for (const char* name : withheld) ::setenv(name, "set", 1);
    ::setenv("RIVO_MAIL_TO", "ops@example.org", 1);
    {
        SpawnedCommands runner(said.sink());
        ASSERT_TRUE(runner.submit(command(script, {"RIVO_EVENT=lock_lost"})));
        ASSERT_TRUE(said.wait_for("exited with status 3"));
    }
    for (const char* name : withheld) ::unsetenv(name);
    ::unsetenv("RIVO_MAIL_TO");
    std::lock_guard lock(said.mutex);
    ASSERT_EQ(said.lines.size(), 3u);
    EXPECT_EQ(said.lines[0],
              "on-event lock_lost: the message lock_lost withheld withheld withheld withheld "
              "withheld ops@example.org");
    EXPECT_EQ(said.lines[1], "on-event lock_lost: err");
    EXPECT_EQ(said.lines[2], "on-event lock_lost: exited with status 3");
    EXPECT_EQ(said.priorities[2], 4);
}

// A command that prints without end is passed on for its first 64 KB, whole lines and a piece
// of the one that crosses the limit, then one line says how much more there was.
TEST(SpawnedCommands, OutputPastItsLimitIsCountedAndSaidInOneLine) {
    Said said;
    Script script("head -c 200000 /dev/zero | tr '\\000' x | fold -w 99; printf tail");
    {
        SpawnedCommands runner(said.sink());
        ASSERT_TRUE(runner.submit(command(script)));
        ASSERT_TRUE(said.wait_for("more bytes"));
    }
    std::lock_guard lock(said.mutex);
    const std::string prefix = "on-event lock_lost: ";
    std::size_t passed = 0;
    for (std::size_t i = 0; i + 1 < said.lines.size(); ++i) {
        ASSERT_EQ(said.lines[i].rfind(prefix, 0), 0u);
        passed += said.lines[i].size() - prefix.size() + 1;
    }
    // 200000 x in lines of 99 (2020 line ends), then "tail": 202024 bytes, of which 65536 went on.
    EXPECT_EQ(passed - 1, CommandRunner::kOutputLimit);  // the last piece passed has no end
    EXPECT_EQ(said.lines.back(),
              prefix + std::to_string(202024 - 65536) +
                  " more bytes of its output dropped (the first 64 KB are passed on)");
    EXPECT_EQ(said.priorities.back(), 4);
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
