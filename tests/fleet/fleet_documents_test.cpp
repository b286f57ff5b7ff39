/*
 * Builds receiver rows, events and requests by hand and checks what the fleet makes of them: a
 * JSON document, a metrics text, a plain text table, and the verdict on where a POST came from.
 * The JSON and the event line are parsed again before they are compared, while the metrics and the
 * table are searched for exact pieces. Times are offsets from one fixed present that is passed in,
 * so the expected texts do not hang on the machine's clock. The tests share only constants and
 * small builders, so they can run in any order.
 */
#include "fleet/fleet_documents.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "base/json_reader.hpp"
#include "base/utc_time.hpp"
#include "fleet/fleet_view.hpp"
#include "outputs/events_file.hpp"
#include "outputs/events_file_reader.hpp"

namespace rivo::fleet {
namespace {

constexpr double kNow = 1830000000;  // 2027-12-28T13:20:00Z

// Sets the name and state alone. Whatever else a test leaves unset counts as not known, which is
// what the null checks on the second receiver rely on.
ReceiverRow row(const std::string& name, const char* state) {
    ReceiverRow r;
    r.name = name;
    r.state = state;
    return r;
}

TEST(FleetDocuments, TheJsonHasEveryKeyAndNullForWhatIsNotKnown) {
    ReceiverRow hold = row("rack2", "holdover");
    hold.since_utc_s = kNow - 65;
    hold.holdover_s = 65;
    hold.pps_offset_ns = -12.5;
    hold.efc = 19751;
    // Zero is a known value here: it has to come out as the number 0 and not as null, which is
    // kept for figures never set.
    hold.tracked = 0;
    hold.last_report_utc_s = kNow - 3;
    hold.view_url = "http://rack2:8080/";
    analysis::Event e;
    e.name = "lock_lost";
    e.host_utc_s = kNow - 65;
    e.receiver = "rack2";
    hold.last_event = e;
    // The receivers are read back by position below, so the document has to keep the order of the
    // rows it is given.
    const auto doc = parse_json(fleet_json({hold, row("new", "unknown")}, kNow));
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->string("generated_utc"), "2027-12-28T13:20:00.000Z");
    const auto& receivers = doc->find("receivers")->items();
    ASSERT_EQ(receivers.size(), 2u);
    const JsonValue& first = receivers[0];
    EXPECT_EQ(first.string("name"), "rack2");
    EXPECT_EQ(first.string("state"), "holdover");
    EXPECT_EQ(first.string("since_utc"), "2027-12-28T13:18:55.000Z");
    EXPECT_EQ(first.number("holdover_s"), 65);
    EXPECT_EQ(first.number("pps_offset_ns"), -12.5);
    EXPECT_EQ(first.number("efc"), 19751);
    EXPECT_EQ(first.number("tracked"), 0);
    EXPECT_EQ(first.string("last_report_utc"), "2027-12-28T13:19:57.000Z");
    EXPECT_EQ(first.string("view_url"), "http://rack2:8080/");
    EXPECT_EQ(first.find("last_event")->string("event"), "lock_lost");
    EXPECT_EQ(first.find("last_event")->string("receiver"), "rack2");
    // The second row has only a name and a state. Each of these keys must still be present with a
    // null value, so a reader can tell "not known" from a key it misspelt.
    for (const char* key : {"since_utc", "holdover_s", "pps_offset_ns", "efc", "tracked",
                            "last_report_utc", "view_url", "last_event"})
        EXPECT_TRUE(receivers[1].find(key)->is_null()) << key;
    EXPECT_EQ(doc->find("counts")->number("holdover"), 1);
    // No row is locked, yet the count is there as 0.
    EXPECT_EQ(doc->find("counts")->number("locked"), 0);
}

TEST(FleetDocuments, TheMetricsCountEveryStateWord) {
    const std::string text =
        fleet_metrics({row("a", "locked"), row("b", "locked"), row("c", "offline")}, true, "0.1.0");
    // The newline belongs to the searched text: without it, a count of 20 would also match the 2.
    // Two rows are locked, one is offline and none is in holdover, whose line must still appear
    // with 0.
    EXPECT_NE(text.find("rivo_fleet_receivers{state=\"locked\"} 2\n"), std::string::npos);
    EXPECT_NE(text.find("rivo_fleet_receivers{state=\"offline\"} 1\n"), std::string::npos);
    EXPECT_NE(text.find("rivo_fleet_receivers{state=\"holdover\"} 0\n"), std::string::npos);
    // This 1 comes from the true passed as the second argument, not from the rows.
    EXPECT_NE(text.find("rivo_fleet_broker_connected 1\n"), std::string::npos);
}

// The text of --once fits 100 columns whatever the names and events, one line a receiver.
TEST(FleetDocuments, TheTextFitsAHundredColumns) {
    // Every figure is set to something long, so that the row has to be held to the limit and does
    // not fit by luck. The name alone takes 40 of the columns.
    ReceiverRow wide = row(std::string(40, 'n'), "not_heard");
    wide.since_utc_s = kNow - 200000;
    wide.holdover_s = 200000;
    wide.pps_offset_ns = -123456.789;
    wide.efc = 1234567.5;
    wide.tracked = 12;
    wide.last_report_utc_s = kNow - 200000;
    analysis::Event e;
    e.name = "receiver_answering";
    wide.last_event = e;
    const std::string text = fleet_text({wide, row("b", "locked")}, kNow);
    std::istringstream lines(text);
    std::string line;
    int count = 0;
    while (std::getline(lines, line)) {
        // The size is in bytes. It equals the columns here because the names and events in this
        // test are plain ASCII.
        EXPECT_LE(line.size(), kTextColumns) << line;
        ++count;
    }
    // Two receivers give three lines, so exactly one line belongs to no receiver.
    EXPECT_EQ(count, 3);
    EXPECT_NE(text.find("2027-12-26 05:46:40 UTC"), std::string::npos);
    // 200000 s is 2 days (172800 s) and 27200 s, which is 7 h 33 min: the minutes are dropped, not
    // rounded up to 8 h. The time above is the same span taken from 13:20:00 on the 28th.
    EXPECT_NE(text.find("2 d 07 h"), std::string::npos);
}

// The forms the pages use (page_rules.js's duration and time), written the same here.
TEST(FleetDocuments, DurationsAndTimesReadAsOnThePages) {
    // The two largest units are shown, the smaller one padded to two digits once hours appear:
    // 11100 s is 3 h and 300 s, so "3 h 05 min". Below a minute a fraction is rounded to one
    // decimal, and a negative length, as from clocks that disagree, reads as zero.
    const std::pair<double, const char*> cases[] = {
        {4.26, "4.3 s"},        {54, "54 s"},          {174, "2 min 54 s"},
        {11100, "3 h 05 min"},  {187200, "2 d 04 h"},  {-3, "0 s"},
    };
    for (const auto& [seconds, text] : cases) EXPECT_EQ(duration_text(seconds), text) << seconds;
    // The fraction is cut off: 0.999 s past the second still shows that second, so a reading is
    // never ahead of its time.
    EXPECT_EQ(utc_reading_text(kNow + 0.999), "2027-12-28 13:20:00 UTC");
}

// An event the monitor wrote reads back whole: the fleet passes on what it was given.
TEST(FleetDocuments, AnEventReadsBackAsItWasWritten) {
    analysis::Event e;
    e.name = "lock_regained";
    // A quarter of a second has an exact binary form, so the time can be compared for equality
    // after the round trip.
    e.host_utc_s = kNow + 0.25;
    e.report = 212;
    e.priority = 5;
    e.message = "gps1: lock regained after \"20 min\" (Chalet \xc3\xa9t\xc3\xa9)";  // UTF-8 too
    // The flag says whether the text is a number or a word. It has to survive the round trip, or
    // 1206.5 would be written as a quoted string the second time.
    e.figures = {{"holdover_s", "1206.5", true}, {"lock_state", "LOCKED", false}};
    const auto back = outputs::read_event_line(outputs::event_json(e, "gps1"));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->name, e.name);
    EXPECT_EQ(back->host_utc_s, e.host_utc_s);
    EXPECT_EQ(back->report, 212);
    EXPECT_EQ(back->priority, 5);
    EXPECT_EQ(back->message, e.message);
    EXPECT_EQ(back->receiver, "gps1");
    ASSERT_EQ(back->figures.size(), 2u);
    EXPECT_EQ(back->figures[0].text, "1206.5");
    EXPECT_TRUE(back->figures[0].is_number);
    EXPECT_EQ(back->figures[1].text, "LOCKED");
    EXPECT_FALSE(back->figures[1].is_number);
    // The event read back carries its own receiver, gps1, and that wins over the "x" passed here.
    // The event e has none, so the argument fills it in. Both calls therefore give the same line.
    EXPECT_EQ(outputs::event_json(*back, "x"), outputs::event_json(e, "gps1"));
}

}  // namespace
}  // namespace rivo::fleet

namespace rivo::fleet {
namespace {

// Fields are kept just as given, so the tests write the names in lower case, the form they are
// looked up in.
http::HttpRequest post(std::vector<std::pair<std::string, std::string>> fields) {
    http::HttpRequest request;
    request.method = "POST";
    request.fields = std::move(fields);
    return request;
}

// Forgetting is asked of the fleet's own page only: another site's page in the same browser
// cannot make it, a script on the machine (curl, no Origin) can.
TEST(FleetView, ForgettingIsTakenOnlyFromTheFleetsOwnPage) {
    EXPECT_TRUE(from_own_page(post({{"host", "fleet:9200"}})));
    EXPECT_TRUE(from_own_page(
        post({{"host", "fleet:9200"}, {"origin", "http://fleet:9200"}, {"sec-fetch-site", "same-origin"}})));
    EXPECT_FALSE(from_own_page(post({{"host", "fleet:9200"}, {"origin", "http://evil.example"}})));
    EXPECT_FALSE(from_own_page(post({{"host", "fleet:9200"}, {"sec-fetch-site", "cross-site"}})));
    // Browsers send the word null as the origin of a page that has none to give, such as a
    // sandboxed frame. It is a present origin that does not match the host, unlike a missing one,
    // which is accepted.
    EXPECT_FALSE(from_own_page(post({{"host", "fleet:9200"}, {"origin", "null"}})));
}

}  // namespace
}  // namespace rivo::fleet
