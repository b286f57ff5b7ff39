#include "base/json_reader.hpp"

#include <gtest/gtest.h>

#include <string>

namespace rivo {
namespace {

TEST(JsonReader, ReadsWhatTheWriterWrites) {
    const auto doc = parse_json(
        " {\"a\":1.5e3,\"b\":[true,false,null],\"c\":\"\\u00e9\\ud83d\\ude00\\n\\\"\",\"d\":{}} ");
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->number("a"), 1500);
    EXPECT_EQ(doc->find("a")->number_text(), "1.5e3");
    ASSERT_EQ(doc->find("b")->items().size(), 3u);
    EXPECT_TRUE(doc->find("b")->items()[0].as_boolean());
    EXPECT_TRUE(doc->find("b")->items()[2].is_null());
    EXPECT_EQ(doc->string("c"), "\xc3\xa9\xf0\x9f\x98\x80\n\"");
    EXPECT_EQ(doc->find("d")->kind(), JsonValue::Kind::Object);
    EXPECT_FALSE(doc->number("c"));  // of another kind
    EXPECT_FALSE(doc->string("missing"));
}

// Whatever a broker delivers, a document is read or refused: never half read, never deeper
// than the limit.
TEST(JsonReader, RefusesWhatIsNoDocument) {
    const std::string cases[] = {
        "",       "{",          "{\"a\":}",   "{\"a\":1,}",  "[1 2]",      "01",
        "1.",     "-",          "1e",         "\"\\x\"",      "\"\\ud800\"", "tru",
        "{} {}",  "\"a\nb\"",   "{\"a\" 1}",  "1e999",       "[",          "nan",
    };
    for (const std::string& text : cases) EXPECT_FALSE(parse_json(text)) << text;
    EXPECT_TRUE(parse_json(std::string(JsonValue::kDepth, '[') + std::string(JsonValue::kDepth, ']')));
    EXPECT_FALSE(parse_json(std::string(100000, '[') + std::string(100000, ']')));
}

}  // namespace
}  // namespace rivo
