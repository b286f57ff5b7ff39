#include "out/line_writer.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "out/reopen_signal.hpp"

namespace rivo::out {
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

}  // namespace
}  // namespace rivo::out
