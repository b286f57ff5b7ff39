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
    AnswerCache cache([&] { return now_s; }, 60, 100);
    cache.get("a", [] { return text(std::string(60, 'a')); });
    now_s = 59;
    EXPECT_TRUE(cache.find("a"));
    cache.get("b", [] { return text(std::string(60, 'b')); });  // the oldest makes room
    EXPECT_FALSE(cache.find("a"));
    EXPECT_EQ(cache.kept_bytes(), 60u);
    now_s = 119;
    EXPECT_FALSE(cache.find("b"));
    EXPECT_EQ(cache.kept_bytes(), 0u);
    cache.get("huge", [] { return text(std::string(200, 'h')); });  // never kept
    EXPECT_FALSE(cache.find("huge"));
}

}  // namespace
}  // namespace rivo::web
