#include "outputs/csv_log.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "screen/screen.hpp"
#include "tests/support/sample_report.hpp"

namespace rivo::outputs {
namespace {

namespace fs = std::filesystem;

// The sample, with values whose every digit counts: a float one below a round number, a
// fraction a float holds only nearly, half a unit, a negative whole number, the receiver's time
// padded as its field is.
StatusReport sample_report() {
    StatusReport r = testing::sample_report();
    r.host_utc_s = 1767225600.0 + 3600 + 0.25;  // 2026-01-01 01:00:00.250 UTC
    r.receiver_time = "2026-01-01 01:00:00     ";
    r.raw_pps_ns = -12;
    r.smoothed_pps_ns = 0.1f;
    r.efc_value = 32767.5f;
    r.smoothed_track = 7.99999f;
    r.smoothed_view = 10.5f;
    return r;
}

TEST(CsvLog, ARowHoldsEveryColumnAtFullPrecision) {
    EXPECT_EQ(CsvLog::header(),
              "host_time_utc,report,receiver_time,lock_code,lock_word,pps_offset_ns,"
              "pps_offset_smoothed_ns,efc,tracked,in_view,tracked_smoothed,in_view_smoothed,"
              "update_interval_s,complete");
    EXPECT_EQ(CsvLog::row(sample_report()),
              "2026-01-01T01:00:00.250Z,7,\"2026-01-01 01:00:00     \",4,\"LOCKED\",-12,"
              "0.100000001,32767.5,8,11,7.99998999,10.5,12,1");
}

TEST(CsvLog, PrintedFloatsReadBackToTheSameFloat) {
    for (const float value : {0.1f, 1e-7f, 3.4e38f, -1234.5678f, 7.99999f}) {
        StatusReport r = sample_report();
        r.smoothed_pps_ns = value;
        const std::string row = CsvLog::row(r);
        // The seventh field.
        std::size_t at = 0;
        for (int comma = 0; comma < 6; ++comma) at = row.find(',', at + 1);
        const std::string field = row.substr(at + 1, row.find(',', at + 1) - at - 1);
        EXPECT_EQ(std::strtof(field.c_str(), nullptr), value) << field;
    }
}

TEST(CsvLog, TextFieldsAreQuotedAndFormulasNeutralised) {
    struct Row {
        const char* text;
        const char* field;
    };
    const Row rows[] = {
        {"", "\"\""},          {"plain text", "\"plain text\""},
        {"a,b", "\"a,b\""},    {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"=1+2", "\"'=1+2\""}, {"+1", "\"'+1\""},
        {"-1", "\"'-1\""},     {"@SUM(A1)", "\"'@SUM(A1)\""},
        {"\tx", "\"'\tx\""},   {"\rx", "\"'\rx\""},
        {"x=1", "\"x=1\""},
    };
    for (const Row& row : rows) EXPECT_EQ(csv_text(row.text), row.field) << row.text;
}

// A receiver line full of what breaks CSV reads back, through Python's csv module, as one row
// with the text intact (less the apostrophe that keeps a spreadsheet from evaluating it).
TEST(CsvLog, HostileReceiverTextReadsBackIntactWithPythonsCsvModule) {
    const fs::path folder = fs::temp_directory_path() / ("rivo-csv-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const fs::path log = folder / "log.csv";
    const fs::path script = folder / "read.py";
    std::string hostile = "=cmd|' /C calc'!A0,\"x\"\r\x01\x1b[2J\x7f\xff,end";
    {
        std::ostringstream errors;
        LineWriter writer(log.string(), "data log", errors);
        CsvLog csv(writer);
        const Screen picture;
        StatusReport r = sample_report();
        r.receiver_time = hostile;
        csv.publish(r, picture);
        r.number = 8;
        csv.publish(r, picture);
    }
    std::ofstream(script) << "import csv, sys\n"
                             "with open(sys.argv[1], newline='', encoding='latin-1') as f:\n"
                             "    rows = list(csv.reader(f))\n"
                             "sys.stdout.write(str(len(rows)) + '\\n')\n"
                             "sys.stdout.write(str(len(rows[1])) + ' ' + rows[2][1] + '\\n')\n"
                             "sys.stdout.write(rows[1][2].encode('latin-1').hex())\n";
    const std::string command = "python3 " + script.string() + " " + log.string();
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char buffer[512];
    while (const std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe))
        output.append(buffer, n);
    ASSERT_EQ(pclose(pipe), 0) << output;

    std::string hex;
    for (const unsigned char c : "'" + hostile) {
        char two[3];
        std::snprintf(two, sizeof two, "%02x", c);
        hex += two;
    }
    const std::string header = CsvLog::header();
    const auto columns = std::count(header.begin(), header.end(), ',') + 1;
    EXPECT_EQ(output, "3\n" + std::to_string(columns) + " 8\n" + hex);
    fs::remove_all(folder);
}

}  // namespace
}  // namespace rivo::outputs
