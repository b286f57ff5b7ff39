#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "core/settings_file.hpp"
#include "base/failure.hpp"

namespace rivo {

void PrintTo(const Settings& settings, std::ostream* out) {
    *out << "{" << testing::PrintToString(settings.port_name) << ", "
         << testing::PrintToString(settings.line_speed) << ", " << settings.update_interval << ", "
         << settings.character_delay << ", " << testing::PrintToString(settings.spare_field) << "}";
}

namespace {

using namespace std::string_literals;

struct FieldsCase {
    const char* what;
    std::string bytes;
    Settings expected;
};

const Settings kExample{"1", "9600", 30, 0.05f, "0"};

TEST(SettingsFile, ReadsTheFiveFieldsByTheTextRules) {
    const FieldsCase cases[] = {
        {"one field a line", "1\r\n9600\r\n30\r\n0.05\r\n0\r\n", kExample},
        {"one line with commas", "1,9600,30,0.05,0", kExample},
        {"carriage returns alone", "1\r9600\r30\r0.05\r0\r", kExample},
        {"numbers split by a space", "1\r\n9600\r\n30 0.05\r\n0\r\n", kExample},
        {"numbers split by space and comma", "1\r\n9600\r\n30 , 0.05\r\n0\r\n", kExample},
        {"numbers split by comma and space", "1\r\n9600\r\n30, 0.05\r\n0\r\n", kExample},
        {"spaces before numbers", "1,9600,   30,  0.05  ,0", kExample},
        {"quoted port name", "\"1\"\r\n9600\r\n30\r\n0.05\r\n0\r\n", kExample},
        {"spaces after the closing quote", "\"1\"   ,9600,30,0.05,0", kExample},
        {"spaces around a text field", "1\r\n  9600  \r\n30\r\n0.05\r\n0\r\n", kExample},
        {"leading tabs of a text field", "\t\t1,9600,30,0.05,0", kExample},
        {"bytes 0 anywhere", "\0001\0,96\00000,3\0\0000,0.05\0,0"s, kExample},
        {"a zero between carriage return and line feed", "1\r\0\n9600\r\n30,0.05,0"s, kExample},
        {"a sixth line", "1\r\n9600\r\n30\r\n0.05\r\n0\r\nextra\r\n", kExample},
        {"a second set of fields", "1,9600,30,0.05,0\r\n2,4800,60,0.1,1\r\n", kExample},
        {"Ctrl-Z after the fifth field", "1,9600,30,0.05,0\x1a\r\n2,4800", kExample},
        {"no line end after the fifth field", "1\r\n9600\r\n30\r\n0.05\r\n0", kExample},
        {"a quoted field with commas, spaces and line ends",
         "\"C, 1 \r\nx\",9600,30,0.05,0",
         {"C, 1 \r\nx", "9600", 30, 0.05f, "0"}},
        {"a character right after the closing quote",
         "\"1\"9600,30,0.05,0",
         {"1", "9600", 30, 0.05f, "0"}},
        {"a quote inside a bare field", "a\"b,9600,30,0.05,0", {"a\"b", "9600", 30, 0.05f, "0"}},
        {"an unclosed quote at the end",
         "1,9600,30,0.05,\"spare, field",
         {"1", "9600", 30, 0.05f, "spare, field"}},
        {"spaces inside stay, tabs at the end stay",
         "/dev/tty S0 \t  ,9600,30,0.05,0",
         {"/dev/tty S0 \t", "9600", 30, 0.05f, "0"}},
        {"a line feed inside a bare text field",
         "1\n2\r\n96\n00\r\n30,0.05,0",
         {"12", "9600", 30, 0.05f, "0"}},
        {"a line feed after the line end", "1\r\n\n9600\r\n30,0.05,0", kExample},
        {"a line feed inside a number field", "1,9600,3\n0\r\n0.0\n5,0", kExample},
        {"a line feed before a number", "1,9600,\n30,0.05,0", kExample},
        {"Ctrl-Z inside the fifth field",
         "1,9600,30,0.05,ab\x1a"
         "cd",
         {"1", "9600", 30, 0.05f, "ab"}},
        {"empty lines are empty text fields",
         "\r\n\r\n30\r\n0.05\r\n\r\n",
         {"", "", 30, 0.05f, ""}},
        {"an empty quoted field", "\"\",9600,30,0.05,\"\"", {"", "9600", 30, 0.05f, ""}},
        {"numbers without a number read 0", "1,9600,abc,,0", {"1", "9600", 0, 0, "0"}},
        {"a number with letters after it", "1,9600,12abc,0.05,0", {"1", "9600", 12, 0.05f, "0"}},
        {"an interval below the minimum is kept", "1,9600,7,0,0", {"1", "9600", 7, 0, "0"}},
        {"a number in quotes is no number", "1,9600,\"30\",0.05,0", {"1", "9600", 0, 0.05f, "0"}},
        {"the & forms and exponents", "1,9600,&H1E,5d-2,0", kExample},
        {"negative numbers", "1,9600,-30,-0.05,0", {"1", "9600", -30, -0.05f, "0"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(parse_settings(c.bytes), c.expected) << c.what;
    }
}

struct FailureCase {
    const char* what;
    std::string bytes;
    const char* message;
};

TEST(SettingsFile, FailsWhenFieldsAreMissingOrBeyondSinglePrecision) {
    const FailureCase cases[] = {
        {"an empty file", "", "Input past end of file"},
        {"spaces only", "    ", "Input past end of file"},
        {"bytes 0 only", "\0\0\0"s, "Input past end of file"},
        {"Ctrl-Z first",
         "\x1a"
         "1,9600,30,0.05,0",
         "Input past end of file"},
        {"four fields", "1\r\n9600\r\n30\r\n0.05\r\n", "Input past end of file"},
        {"four fields and a comma", "1,9600,30,0.05,", "Input past end of file"},
        {"four fields and spaces", "1,9600,30,0.05,   ", "Input past end of file"},
        {"Ctrl-Z before the fifth field",
         "1,9600,30,0.05,\x1a"
         "0",
         "Input past end of file"},
        {"two fields", "1,9600", "Input past end of file"},
        {"an update interval beyond single precision", "1,9600,1e39,0.05,0", "Overflow"},
        {"a character delay beyond single precision", "1,9600,30,-3.5E38,0", "Overflow"},
        {"a hexadecimal number beyond single precision",
         "1,9600,30,&H" + std::string(40, 'F') + ",0", "Overflow"},
    };
    for (const auto& c : cases) {
        try {
            const Settings settings = parse_settings(c.bytes);
            ADD_FAILURE() << c.what << ": read as " << testing::PrintToString(settings);
        } catch (const Failure& failure) {
            EXPECT_STREQ(failure.what(), c.message) << c.what;
        }
    }
}

TEST(SettingsFile, LineFeedAloneJoinsLinesIntoOnePortName) {
    const std::string lines = "1\n9600\n30\n0.05\n0\n";
    try {
        parse_settings(lines);
        ADD_FAILURE() << "a file of line feeds alone was read";
    } catch (const Failure& failure) {
        EXPECT_STREQ(failure.what(), "Input past end of file");
    }
    // The same lines, ended by a carriage return and followed by four more fields, show the
    // port name that was read: every line run together.
    EXPECT_EQ(parse_settings(lines + "\r9600,30,0.05,0"),
              (Settings{"19600300.050", "9600", 30, 0.05f, "0"}));
}

}  // namespace
}  // namespace rivo
