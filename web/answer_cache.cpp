#include "web/answer_cache.hpp"

namespace rivo::web {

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
    kept_bytes_ -= found->second.response.body->size();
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
    const std::size_t size = response.body->size();
    if (response.status != 200 || size > bytes_) return response;
    while (kept_bytes_ + size > bytes_ && !order_.empty()) forget_locked(order_.front());
    const auto in_order = order_.insert(order_.end(), key);
    kept_.insert_or_assign(key, Kept{response, now_s_(), in_order});
    kept_bytes_ += size;
    return response;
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
