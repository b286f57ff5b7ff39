#include "web/answer_cache.hpp"

namespace rivo::web {

namespace {

// What a kept answer costs: its body's whole buffer (a text built by appending holds up to
// twice its length), its key, held twice (the map and the order), and the nodes and the
// response around them. With many small answers (distinct questions) the last two are most.
std::size_t kept_cost(const std::string& key, const http::HttpResponse& response) {
    constexpr std::size_t kAround = 512;
    std::size_t fields = 0;
    for (const auto& [name, value] : response.fields) fields += name.capacity() + value.capacity();
    return response.body->capacity() + 2 * key.capacity() + fields + kAround;
}

}  // namespace

AnswerCache::AnswerCache(std::function<double()> now_s, double keep_s, std::size_t bytes)
    : now_s_(std::move(now_s)), keep_s_(keep_s), bytes_(bytes) {}

std::optional<http::HttpResponse> AnswerCache::find(const std::string& key) {
    std::lock_guard lock(mutex_);
    return find_locked(key);
}

std::optional<http::HttpResponse> AnswerCache::find_locked(const std::string& key) {
    const auto found = kept_.find(key);
    if (found == kept_.end()) return std::nullopt;
    if (now_s_() - found->second.made_s >= keep_s_) {
        forget_locked(key);
        return std::nullopt;
    }
    return found->second.response;
}

void AnswerCache::forget_locked(const std::string& key) {
    const auto found = kept_.find(key);
    kept_bytes_ -= found->second.cost;
    order_.erase(found->second.in_order);
    kept_.erase(found);
}

http::HttpResponse AnswerCache::get(const std::string& key,
                                    const std::function<http::HttpResponse()>& compute) {
    std::unique_lock lock(mutex_);
    computed_.wait(lock, [&] { return computing_.count(key) == 0; });
    if (auto kept = find_locked(key)) return *kept;
    computing_.insert(key);
    lock.unlock();
    http::HttpResponse response;
    try {
        response = compute();
    } catch (...) {
        lock.lock();
        computing_.erase(key);
        computed_.notify_all();
        throw;
    }
    lock.lock();
    computing_.erase(key);
    computed_.notify_all();
    const std::size_t size = kept_cost(key, response);
    if (response.status != 200 || size > bytes_) return response;
    while (kept_bytes_ + size > bytes_ && !order_.empty()) forget_locked(order_.front());
    const auto in_order = order_.insert(order_.end(), key);
    kept_.insert_or_assign(key, Kept{response, now_s_(), in_order, size});
    kept_bytes_ += size;
    return response;
}

void AnswerCache::forget_older_than(double age_s) {
    std::lock_guard lock(mutex_);
    // The order is the order they were made in: the oldest are at its front.
    while (!order_.empty() && now_s_() - kept_.at(order_.front()).made_s >= age_s)
        forget_locked(order_.front());
}

std::size_t AnswerCache::kept_bytes() const {
    std::lock_guard lock(mutex_);
    return kept_bytes_;
}

http::HttpResponse head_only_answer(std::string content_type) {
    http::HttpResponse response;
    response.content_type = std::move(content_type);
    response.length_known = false;
    return response;
}

}  // namespace rivo::web
