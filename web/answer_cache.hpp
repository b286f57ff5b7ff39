#pragma once

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <list>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>

#include "http/http_response.hpp"

namespace rivo::web {

// The answers of the view's expensive routes, kept by their question: the route, its
// parameters and the generation of what they were computed from, all in the key. The same
// question within keep_s is one computation, however many ask it at once (those asking while
// it is computed wait for it), and every connection sending it shares the one buffer. The
// oldest answers go first when the kept bytes (all an answer costs, its buffer's room and its
// key and entry too) pass their bound.
class AnswerCache {
  public:
    static constexpr double kKeep_s = 60;
    static constexpr std::size_t kBytes = 16 * 1024 * 1024;

    // now_s: a monotonic clock in seconds.
    explicit AnswerCache(std::function<double()> now_s, double keep_s = kKeep_s,
                         std::size_t bytes = kBytes);

    // The answer kept for key, if one is.
    std::optional<http::HttpResponse> find(const std::string& key);
    // The answer kept for key, or the one compute makes (kept when it is a 200).
    http::HttpResponse get(const std::string& key,
                           const std::function<http::HttpResponse()>& compute);

    std::size_t kept_bytes() const;
    // Lets go of the answers made more than age_s ago (kept, they would go only when asked
    // for again): those past their time, or all but the newest once the view is idle.
    void forget_older_than(double age_s);

  private:
    struct Kept {
        http::HttpResponse response;
        double made_s;
        std::list<std::string>::iterator in_order;
        std::size_t cost;  // what it counts in kept_bytes_, given back when it goes
    };
    std::optional<http::HttpResponse> find_locked(const std::string& key);
    void forget_locked(const std::string& key);

    const std::function<double()> now_s_;
    const double keep_s_;
    const std::size_t bytes_;
    mutable std::mutex mutex_;
    std::condition_variable computed_;
    std::unordered_map<std::string, Kept> kept_;
    std::list<std::string> order_;  // oldest first
    std::set<std::string> computing_;
    std::size_t kept_bytes_ = 0;
};

// The answer to a HEAD of an expensive document not yet made: its type, no body, no length.
http::HttpResponse head_only_answer(std::string content_type);

}  // namespace rivo::web
