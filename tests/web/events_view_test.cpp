#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "web/event_routes.hpp"
#include "web/event_store.hpp"
#include "web/page_frame.hpp"

namespace rivo::web {
namespace {

analysis::Event event(const char* name, double t_s, const char* message = "m") {
    analysis::Event e;
    e.name = name;
    e.host_utc_s = t_s;
    e.message = message;
    e.figures.push_back({"holdover_s", "12.5", true});
    e.figures.push_back({"lock_state", "HOLD", false});
    return e;
}

http::HttpResponse get(const std::vector<http::HttpRoute>& routes, const std::string& path,
                       const std::string& query = "") {
    for (const auto& r : routes) {
        if (r.path != path) continue;
        http::HttpRequest request;
        request.method = "GET";
        request.path = path;
        request.query = query;
        return r.answer(request);
    }
    ADD_FAILURE() << "no route " << path;
    return {};
}

struct EventsView : ::testing::Test {
    void SetUp() override {
        routes.push_back({"/metrics", [](const http::HttpRequest&) {
                              http::HttpResponse r;
                              r.set_body("rivo_up 1\n", "text/plain");
                              return r;
                          }});
        store.name_receiver("gps1");
        store.add_past({event("lock_lost", 100), event("lock_regained", 200)});
        store.on_event(event("lock_lost", 1000, "a <b> & \"c\""));
        add_event_routes(routes, store);
    }
    EventStore store{86400};
    std::vector<http::HttpRoute> routes;
};

// Newest first, the past before start included, within from and to; figures as numbers or
// strings as the events file has them.
TEST_F(EventsView, TheJsonListsTheEventsNewestFirstWithinTheRange) {
    const std::string all = *get(routes, "/events.json").body;
    const auto newest = all.find("\"host_utc_s\":1000");
    const auto middle = all.find("\"host_utc_s\":200");
    const auto oldest = all.find("\"host_utc_s\":100,");
    ASSERT_NE(newest, std::string::npos) << all;
    EXPECT_LT(newest, middle);
    EXPECT_LT(middle, oldest);
    EXPECT_NE(all.find("\"receiver\":\"gps1\""), std::string::npos);
    EXPECT_NE(all.find("\"figures\":{\"holdover_s\":12.5,\"lock_state\":\"HOLD\"}"),
              std::string::npos);
    const std::string some = *get(routes, "/events.json", "from=150&to=1970-01-01T00:16:40Z").body;
    EXPECT_EQ(some.find("\"host_utc_s\":100,"), std::string::npos) << some;
    EXPECT_NE(some.find("\"host_utc_s\":200"), std::string::npos);
    EXPECT_NE(some.find("\"host_utc_s\":1000"), std::string::npos);
    EXPECT_EQ(get(routes, "/events.json", "from=yesterday").status, 400);
}

TEST_F(EventsView, ThePageEscapesWhatItShowsAndTheMetricsCountWhatWasMadeSinceStart) {
    const std::string page = *get(routes, "/events").body;
    EXPECT_NE(page.find("a &lt;b&gt; &amp; &quot;c&quot;"), std::string::npos) << page;
    EXPECT_NE(page.find("<title>rivo-monitor: events, gps1</title>"), std::string::npos);
    EXPECT_NE(page.find(page_links()), std::string::npos);
    EXPECT_LT(page.find("1970-01-01 00:16:40 UTC"), page.find("1970-01-01 00:03:20 UTC"));
    const std::string metrics = *get(routes, "/metrics").body;
    EXPECT_EQ(metrics.find("rivo_up 1\n"), 0u);
    EXPECT_NE(metrics.find("\nrivo_events_total{event=\"lock_lost\"} 1\n"), std::string::npos);
    EXPECT_NE(metrics.find("\nrivo_events_total{event=\"lock_regained\"} 0\n"), std::string::npos);
}

// Green means locked on every page: only lock_regained is drawn green, a change of state while
// unlocked is not, and each row's box has the lock band's colour of its state. Figures read by
// the pages' number rules; the JSON keeps their every digit.
TEST(EventsPage, ColoursMeanOneThingAndFiguresReadAsOnThePages) {
    analysis::Event changed;
    changed.name = "state_changed";
    changed.priority = 5;
    changed.message = "gps1: not locked: HOLD -> RECOVER";
    changed.figures = {{"holdover_s", "1199.9969999790192", true}, {"lock_state", "RECOVER", false}};
    analysis::Event regained;
    regained.name = "lock_regained";
    regained.priority = 5;
    regained.figures = {{"efc_exit", "100000", true}, {"lock_state", "LOCKED", false}};
    const std::string page = events_page({changed, regained}, "gps1");
    EXPECT_NE(page.find("<tr class=\"other\"><td class=\"time\">1970-01-01 00:00:00 UTC</td>"
                        "<td class=\"event\"><span class=\"box\" style=\"background:#f0c419\""),
              std::string::npos)
        << page;
    EXPECT_NE(page.find("<tr class=\"locked\">"), std::string::npos);
    EXPECT_NE(page.find("<td class=\"event\"><span class=\"box\" style=\"background:#2ca02c\""),
              std::string::npos);
    EXPECT_NE(page.find("holdover_s 1200, lock_state RECOVER"), std::string::npos) << page;
    EXPECT_NE(page.find("efc_exit 100000,"), std::string::npos) << page;
    EXPECT_EQ(page.find("1199.99"), std::string::npos);
    EXPECT_EQ(page.find("1e+05"), std::string::npos);
}

TEST(EventStore, KeepsTheSpanOfTheNewestAndAtMostItsLimit) {
    EventStore store(100);
    for (int i = 0; i < 300; ++i) store.on_event(event("port_lost", i));
    const auto held = store.between(-1e300, 1e300);
    ASSERT_EQ(held.size(), 101u);
    EXPECT_EQ(held.front().host_utc_s, 299);
    EXPECT_EQ(held.back().host_utc_s, 199);
    EventStore many(1e12);
    for (std::size_t i = 0; i < EventStore::kMostEvents + 5; ++i)
        many.on_event(event("port_lost", static_cast<double>(i)));
    EXPECT_EQ(many.between(-1e300, 1e300).size(), EventStore::kMostEvents);
}

// A step of the host clock a year ahead (told as clock_step) and back: the events before it
// stay listed, the span measured as if the clock had not stepped.
TEST(EventStore, AStepOfTheHostClockEmptiesNoList) {
    constexpr double kYear_s = 365 * 86400.0;
    EventStore store(100);
    for (int i = 0; i < 50; ++i) store.on_event(event("port_lost", i));
    analysis::Event ahead = event("clock_step", 50 + kYear_s);
    ahead.figures.push_back({"step_s", "31536000", true});
    store.on_event(ahead);
    store.on_event(event("port_back", 51 + kYear_s));
    EXPECT_EQ(store.between(-1e300, 1e300).size(), 52u);
    analysis::Event back = event("clock_step", 52);
    back.figures.push_back({"step_s", "-31536000", true});
    store.on_event(back);
    for (int i = 53; i < 140; ++i) store.on_event(event("port_lost", i));
    // A hundred seconds back from 139 on the steady clock's time: from 39 on.
    const auto held = store.between(-1e300, 1e300);
    ASSERT_EQ(held.size(), 101u);
    EXPECT_EQ(held.back().host_utc_s, 39);
}

}  // namespace
}  // namespace rivo::web
