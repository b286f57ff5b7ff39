#include "host/line_end_wake.hpp"

#include <algorithm>
#include <utility>

namespace rivo {

LineEndWake::LineEndWake(std::vector<std::string> marks) : marks_(std::move(marks)) {
    std::erase_if(marks_, [](const std::string& mark) { return mark.empty(); });
    for (const std::string& mark : marks_) longest_ = std::max(longest_, mark.size());
    tail_.reserve(2 * longest_);
}

bool LineEndWake::feed(unsigned char byte) {
    if (byte == '\n') {
        if (!marks_.empty() && !mark_seen_) return false;
        mark_seen_ = false;
        tail_.clear();
        return true;
    }
    if (marks_.empty() || mark_seen_) return false;
    // Kept in a buffer twice the longest mark, trimmed by half at a time.
    if (tail_.size() == 2 * longest_) tail_.erase(0, longest_);
    tail_.push_back(static_cast<char>(byte));
    for (const std::string& mark : marks_) {
        if (tail_.ends_with(mark)) {
            mark_seen_ = true;
            break;
        }
    }
    return false;
}

}  // namespace rivo
