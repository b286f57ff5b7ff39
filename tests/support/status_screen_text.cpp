#include "tests/support/status_screen_text.hpp"

namespace rivo::testing {

StatusScreenText& StatusScreenText::put(int line, int column, const std::string& text) {
    if (line < 1 || line > kLines || column < 1 || column > kWidth) return *this;
    std::string& row = lines_[static_cast<std::size_t>(line - 1)];
    const std::size_t at = static_cast<std::size_t>(column - 1);
    row.replace(at, std::min(text.size(), row.size() - at), text.substr(0, row.size() - at));
    return *this;
}

std::string StatusScreenText::buffer_text() const {
    std::string text;
    for (const auto& line : lines_) text += line + "\r";
    return text;
}

std::string StatusScreenText::wire_text() const {
    std::string text;
    for (const auto& line : lines_) text += line + "\r\n";
    return text;
}

}  // namespace rivo::testing
