// The command line reader every program shares, on what the programs' own tests do not reach:
// operands, "--", repeatable options and the texts around a wrong command line.
#include "base/command_line.hpp"

#include <gtest/gtest.h>

namespace rivo {
namespace {

TEST(CommandLine, OperandsMixWithOptionsAndDashDashEndsTheOptions) {
    std::vector<std::string> columns;
    bool quiet = false;
    const CommandLineSyntax syntax{"rivo-x",
                                   "",
                                   "",
                                   {{"--column", "NAME", "a column",
                                     [&](const std::string& v) {
                                         columns.push_back(v);
                                         return std::string();
                                     },
                                     true},
                                    {"--quiet", "", "say less",
                                     [&](const std::string&) {
                                         quiet = true;
                                         return std::string();
                                     }}},
                                   true};
    const CommandLineRead read =
        read_command_line(syntax, {"a.csv", "--column", "x", "-", "--column=y", "--", "--quiet"});
    ASSERT_EQ(read.ask, CommandLineRead::Ask::kRun) << read.wrong;
    EXPECT_EQ(read.operands, (std::vector<std::string>{"a.csv", "-", "--quiet"}));
    EXPECT_EQ(columns, (std::vector<std::string>{"x", "y"}));  // repeatable: every value, in order
    EXPECT_FALSE(quiet);
    EXPECT_NE(help_text(syntax).find("Usage: rivo-x [OPTION]... [FILE]...\n"), std::string::npos);
}

TEST(CommandLine, AWrongCommandLineSaysSoAndWhereToLook) {
    EXPECT_EQ(usage_error_text("rivo-x", "extra operand 'y'"),
              "rivo-x: extra operand 'y'\nTry 'rivo-x --help' for more information.\n");
    EXPECT_EQ(invalid_argument("9601", "--speed"), "invalid argument '9601' for '--speed'");
    const CommandLineSyntax syntax{"rivo-x", "", "", {}, false};
    EXPECT_EQ(read_command_line(syntax, {"--help=1"}).wrong,
              "option '--help' doesn't allow an argument");
    EXPECT_EQ(read_command_line(syntax, {"--vers"}).ask, CommandLineRead::Ask::kVersion);
}

}  // namespace
}  // namespace rivo
