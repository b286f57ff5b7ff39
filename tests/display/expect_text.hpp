#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "screen/screen.hpp"

namespace rivo::testing {

// The text the screen was given at a row and column, and the colour of each of its cells but
// the blanks, which keep whatever colour was there before.
inline void expect_text_at(const Screen& screen, int row, int column, const std::string& text,
                           int colour) {
    EXPECT_EQ(screen.row_text(row).substr(static_cast<std::size_t>(column - 1), text.size()), text)
        << "row " << row << " column " << column;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == ' ') continue;
        const int at = column + static_cast<int>(i);
        EXPECT_EQ(screen.cell_colour(row, at), colour) << "row " << row << " column " << at;
    }
}

// A text expected on the screen, for a table of them.
struct TextAt {
    int row, column;
    std::string text;
    int colour;
};

inline void expect_texts(const Screen& screen, std::initializer_list<TextAt> texts) {
    for (const TextAt& t : texts) expect_text_at(screen, t.row, t.column, t.text, t.colour);
}

}  // namespace rivo::testing
