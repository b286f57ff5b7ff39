#pragma once

#include <string>
#include <vector>

namespace rivo::testing {

// A receiver status screen as it lies in the reply buffer: 24 lines of 78 characters, each
// followed by a carriage return, blank unless a test puts text at a line and column.
class StatusScreenText {
  public:
    static constexpr int kLines = 24;
    static constexpr int kWidth = 78;

    StatusScreenText() : lines_(kLines, std::string(kWidth, ' ')) {}

    // Puts text at line (1-24), column (1-78); what would pass column 78 is cut.
    StatusScreenText& put(int line, int column, const std::string& text);

    // The screen as the reply buffer holds it: every line then "\r".
    std::string buffer_text() const;
    // The screen as the receiver sends it: every line then "\r\n".
    std::string wire_text() const;

  private:
    std::vector<std::string> lines_;
};

}  // namespace rivo::testing
