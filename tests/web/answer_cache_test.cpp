// The expensive answers kept: the same question is one computation however many ask it at
// once, within a minute; a new generation in the key is a new question; the kept bytes have
// their bound.
#include "web/answer_cache.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>
#include <vector>

namespace rivo::web {
namespace {

http::HttpResponse text(const std::string& body) {
    http::HttpResponse response;
    response.set_body(body, "text/plain");
    return response;
}

TEST(AnswerCache, ManyAskingAtOnceAreOneComputationSharingOneBuffer) {
    AnswerCache cache([] { return 0.0; });
    std::atomic<int> computed{0};
    std::vector<std::future<http::HttpResponse>> asked;
    for (int i = 0; i < 8; ++i) {
        asked.push_back(std::async(std::launch::async, [&] {
            return cache.get("/history.json?points=10#7", [&] {
                ++computed;
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                return text("the answer");
            });
        }));
    }
    std::vector<http::HttpResponse> answers;
    for (auto& a : asked) answers.push_back(a.get());
    EXPECT_EQ(computed.load(), 1);
    for (const http::HttpResponse& a : answers) EXPECT_EQ(a.body.get(), answers[0].body.get());
    ASSERT_TRUE(cache.find("/history.json?points=10#7"));
    EXPECT_FALSE(cache.find("/history.json?points=10#8"));
}

TEST(AnswerCache, AnAnswerIsKeptAMinuteAndTheBytesKeptHaveABound) {
    double now_s = 0;
    AnswerCache cache([&] { return now_s; }, 60, 2000);
    cache.get("a", [] { return text(std::string(1000, 'a')); });
    now_s = 59;
    EXPECT_TRUE(cache.find("a"));
    cache.get("b", [] { return text(std::string(1000, 'b')); });  // the oldest makes room
    EXPECT_FALSE(cache.find("a"));
    EXPECT_GE(cache.kept_bytes(), 1000u);
    EXPECT_LE(cache.kept_bytes(), 2000u);
    now_s = 119;
    EXPECT_FALSE(cache.find("b"));
    EXPECT_EQ(cache.kept_bytes(), 0u);
    cache.get("huge", [] { return text(std::string(3000, 'h')); });  // never kept
    EXPECT_FALSE(cache.find("huge"));
}

// Many small answers to distinct questions: what each costs beyond its body (its key, its
// entry) counts against the bound, so the oldest go long before their bodies alone fill it.
TEST(AnswerCache, ManySmallAnswersCountWhatTheirEntriesCost) {
    AnswerCache cache([] { return 0.0; }, 60, 1024 * 1024);
    for (int i = 0; i < 10000; ++i) {
        const std::string key = "/history.json?from=" + std::to_string(1767225600 + i) + "#7";
        cache.get(key, [] { return text(std::string(100, 'x')); });
    }
    EXPECT_LE(cache.kept_bytes(), 1024u * 1024u);
    EXPECT_FALSE(cache.find("/history.json?from=1767225600#7"));
    EXPECT_TRUE(cache.find("/history.json?from=1767235599#7"));
}

// The answers older than asked go when told to, asked for again or not.
TEST(AnswerCache, OldAnswersAreLetGoOfWhenTold) {
    double now_s = 0;
    AnswerCache cache([&] { return now_s; }, 60, 1024 * 1024);
    cache.get("old", [] { return text(std::string(1000, 'o')); });
    now_s = 30;
    cache.get("new", [] { return text(std::string(1000, 'n')); });
    const std::size_t both = cache.kept_bytes();
    now_s = 40;
    cache.forget_older_than(20);
    EXPECT_LT(cache.kept_bytes(), both);
    EXPECT_TRUE(cache.find("new"));
    EXPECT_FALSE(cache.find("old"));
    cache.forget_older_than(0);
    EXPECT_EQ(cache.kept_bytes(), 0u);
}

// Every answer let go of gives back what it counted, however its key was built (a key made
// by appending has room to spare that the entry's own copies do not): the kept bytes come back
// to none, so they never creep up to the bound and crowd out the answers.
TEST(AnswerCache, TheBytesKeptComeBackToNoneHoweverTheKeyWasBuilt) {
    double now_s = 0;
    AnswerCache cache([&] { return now_s; }, 60, 1024 * 1024);
    const auto roomy = [](const std::string& text) {
        std::string key;
        key.reserve(4 * text.size());
        key = text;
        return key;
    };
    cache.get(roomy("/history.json?from=1767225600,-,800#7"), [] { return text("a"); });
    cache.get(roomy("/history.json?from=1767225601,-,800#7"), [] { return text("b"); });
    cache.forget_older_than(0);
    EXPECT_EQ(cache.kept_bytes(), 0u);
    cache.get(roomy("/history.json?from=1767225602,-,800#7"), [] { return text("c"); });
    now_s = 60;
    EXPECT_FALSE(cache.find(roomy("/history.json?from=1767225602,-,800#7")));
    EXPECT_EQ(cache.kept_bytes(), 0u);
}

}  // namespace
}  // namespace rivo::web
