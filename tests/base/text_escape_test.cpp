/*
 * Runs the same text through html_escape and json_string and compares both results, one named case
 * at a time. The cases reach the single test body as parameters of the fixture.
 */
#include "base/text_escape.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "tests/support/named_cases.hpp"

namespace rivo {
namespace {

struct EscapeCase {
    const char* name;
    std::string line_text;
    std::string html;
    std::string json;
};

// GoogleTest finds this through the type's namespace and prints the name for a parameter instead
// of its contents.
void PrintTo(const EscapeCase& c, std::ostream* out) {
    *out << c.name;
}

class TextFromTheLine : public ::testing::TestWithParam<EscapeCase> {};

TEST_P(TextFromTheLine, NeitherStartsMarkupNorEndsAString) {
    EXPECT_EQ(html_escape(GetParam().line_text), GetParam().html);
    EXPECT_EQ(json_string(GetParam().line_text), GetParam().json);
}

// HTML replaces control bytes, line ends and tabs by U+FFFD, so they are lost there, while JSON
// keeps them as escapes. ControlBytes passes its length because the text starts with a zero byte.
INSTANTIATE_TEST_SUITE_P(
    Cases, TextFromTheLine,
    ::testing::Values(
        EscapeCase{"Plain", "LOCKED 12", "LOCKED 12", "\"LOCKED 12\""},
        EscapeCase{"Markup", "<script>a&b</script>", "&lt;script&gt;a&amp;b&lt;/script&gt;",
                   "\"<script>a&b</script>\""},
        EscapeCase{"Quotes", "say \"hi\" 'x'", "say &quot;hi&quot; &#39;x&#39;",
                   "\"say \\\"hi\\\" 'x'\""},
        EscapeCase{"Backslash", "C:\\dir", "C:\\dir", "\"C:\\\\dir\""},
        EscapeCase{"LineEnds", "a\r\nb\tc", "a&#xFFFD;&#xFFFD;b&#xFFFD;c", "\"a\\r\\nb\\tc\""},
        EscapeCase{"ControlBytes", std::string("\x00\x1b\x7f", 3), "&#xFFFD;&#xFFFD;&#xFFFD;",
                   "\"\\u0000\\u001b\\u007f\""},
        EscapeCase{"HighBytesAsTheirCharacters", "\xb0\xff", "&#xB0;&#xFF;", "\"\\u00b0\\u00ff\""},
        EscapeCase{"Empty", "", "", "\"\""}),
    testing::CaseName());

}  // namespace
}  // namespace rivo
