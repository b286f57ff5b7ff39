/*
 * Checks reading events back, first one line at a time with read_event_line and then a whole file
 * with read_events_file. The input comes mostly from event_json, so writer and reader are held to
 * the same format. What cannot be read is expected to give an empty result, not an exception.
 */
#include "outputs/events_file_reader.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "outputs/events_file.hpp"

namespace rivo::outputs {
namespace {

namespace fs = std::filesystem;

analysis::Event sample_event() {
    analysis::Event e;
    e.name = "port_lost";
    e.host_utc_s = 1797827407.25;
    e.report = 0;
    e.priority = 4;
    // Holds what needs care in JSON: quotes, a backslash, a tab, a control byte and a two-byte
    // UTF-8 character.
    e.message = "roof \"A\"\\: port /dev/ttyUSB0 gone\t\x01 \xc3\xa9";
    e.figures = {{"port", "/dev/ttyUSB0", false},
                 {"holdover_s", "434.5", true},
                 {"lock_state", "HOLD", false},
                 {"tracked", "-1e-05", true}};
    return e;
}

// What the events file writes reads back as the same event, every byte of its texts and the
// figures' texts as written.
TEST(EventsFileReader, ReadsBackEveryEventTheFileWrites) {
    const analysis::Event written = sample_event();
    const auto read = read_event_line(event_json(written, "roof"));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->name, written.name);
    EXPECT_EQ(read->host_utc_s, written.host_utc_s);
    EXPECT_EQ(read->report, written.report);
    EXPECT_EQ(read->priority, written.priority);
    EXPECT_EQ(read->message, written.message);
    ASSERT_EQ(read->figures.size(), written.figures.size());
    // Figures are compared by position, so their order must survive as well, and -1e-05 must come
    // back as that text, not as a reformatted number.
    for (std::size_t i = 0; i < written.figures.size(); ++i) {
        EXPECT_EQ(read->figures[i].name, written.figures[i].name);
        EXPECT_EQ(read->figures[i].text, written.figures[i].text);
        EXPECT_EQ(read->figures[i].is_number, written.figures[i].is_number);
    }
    // And it writes the same line again.
    EXPECT_EQ(event_json(*read, "roof"), event_json(written, "roof"));
}

TEST(EventsFileReader, ALineThatIsNoEventIsNothing) {
    const std::string whole = event_json(sample_event(), "roof");
    // Well-formed JSON is not enough, as {} shows, and neither is a complete event with text after
    // it.
    for (const std::string& line :
         {std::string(), std::string("{}"), whole.substr(0, whole.size() / 2), whole + "x",
          std::string(R"({"event":"started"})"),          // no time
          std::string(R"({"host_utc_s":5,"event":""})"),  // no name
          std::string(R"({"host_utc_s":5,"event":"a","figures":[1]})"),
          std::string(R"({"host_utc_s":5,"event":"a\q"})"), std::string("not json at all")}) {
        EXPECT_FALSE(read_event_line(line)) << line;
    }
    // Empty figures and a trailing carriage return, as a file with CRLF line ends would leave, are
    // accepted.
    EXPECT_TRUE(read_event_line(R"({"host_utc_s":5,"event":"started","figures":{}})"
                                "\r"));
}

// A past run's file: its events in time order, a cut line and a foreign one skipped, none
// older than asked, and only the end of a long file read.
TEST(EventsFileReader, ReadsThePastRunsEventsInTimeOrder) {
    const fs::path file =
        fs::temp_directory_path() / ("rivo-events-reader-" + std::to_string(::getpid()) + ".jsonl");
    analysis::Event e = sample_event();
    {
        std::ofstream out(file);
        // The times are out of order on purpose: 150 is written after 200 and must be read before
        // it.
        for (const auto& [name, t] :
             {std::pair{"started", 100.0}, std::pair{"lock_lost", 200.0},
              std::pair{"receiver_silent", 150.0}, std::pair{"stopping", 300.0}}) {
            e.name = name;
            e.host_utc_s = t;
            out << event_json(e, "roof") << "\n";
            // The cut line gets a line end of its own, so it cannot spoil the event written after
            // it.
            if (t == 200.0) out << "garbage\n" << event_json(e, "roof").substr(0, 40) << "\n";
        }
    }
    std::vector<std::string> names;
    // The limit of 120 leaves out the event at 100.
    for (const auto& event : read_events_file(file.string(), 120)) names.push_back(event.name);
    EXPECT_EQ(names, (std::vector<std::string>{"receiver_silent", "lock_lost", "stopping"}));
    // The event still holds the last values written, so this is the length of the file's last line
    // with its line end. Ten bytes more make the read begin inside the line before, and that
    // fragment must be skipped.
    const std::size_t last_line = event_json(e, "roof").size() + 1;
    names.clear();
    for (const auto& event : read_events_file(file.string(), 0, last_line + 10))
        names.push_back(event.name);
    EXPECT_EQ(names, std::vector<std::string>{"stopping"});
    // A missing file and an empty one both give no events.
    EXPECT_TRUE(read_events_file("/nonexistent/events.jsonl", 0).empty());
    EXPECT_TRUE(read_events_file("/dev/null", 0).empty());
    fs::remove(file);
}

}  // namespace
}  // namespace rivo::outputs
