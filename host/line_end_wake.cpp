#include "host/line_end_wake.hpp"

#include <algorithm>
#include <utility>

namespace rivo {

LineEndWake::LineEndWake(std::vector<std::string> marks) : marks_(std::move(marks)) {
    std::erase_if(marks_, [](const std::string& mark) { return mark.empty(); });
    std::size_t longest = 0;
    for (const std::string& mark : marks_) longest = std::max(longest, mark.size());
    tail_.assign(longest, '\0');
}

bool LineEndWake::feed(unsigned char byte) {
    if (byte == '\n') {
        if (!marks_.empty() && !mark_seen_) return false;
        mark_seen_ = false;
        filled_ = 0;
        return true;
    }
    if (marks_.empty() || mark_seen_) return false;
    const char c = static_cast<char>(byte);
    tail_[next_] = c;
    next_ = next_ + 1 == tail_.size() ? 0 : next_ + 1;
    filled_ = std::min(filled_ + 1, tail_.size());
    for (const std::string& mark : marks_) {
        if (mark.back() == c && tail_ends_with(mark)) {
            mark_seen_ = true;
            break;
        }
    }
    return false;
}

bool LineEndWake::tail_ends_with(const std::string& mark) const {
    if (mark.size() > filled_) return false;
    std::size_t at = next_;
    for (auto it = mark.rbegin(); it != mark.rend(); ++it) {
        at = at == 0 ? tail_.size() - 1 : at - 1;
        if (tail_[at] != *it) return false;
    }
    return true;
}

}  // namespace rivo
