/*
 * Each test drives one JsonWriter through opens, names, values and closes in document order, then
 * compares what take() hands over with a literal. No call passes a comma or a colon, so the
 * expected text shows that the writer places them itself.
 */
#include "base/json_writer.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace rivo {
namespace {

TEST(JsonWriter, PutsCommasBetweenMembersAndItemsAtEveryDepth) {
    JsonWriter json;
    json.open_object();
    json.key("a");
    json.whole(-3);
    json.key("list");
    json.open_array();
    json.open_object();
    json.close_object();
    json.open_array();
    json.close_array();
    json.boolean(true);
    json.null();
    json.close_array();
    json.key("kept");
    json.json("{\"x\":1}");
    json.key("b");
    json.string("two");
    json.close_object();
    EXPECT_EQ(json.take(), R"({"a":-3,"list":[{},[],true,null],"kept":{"x":1},"b":"two"})");
}

TEST(JsonWriter, WritesNumbersJsonCannotHoldAsNullAndEscapesNamesAndStrings) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    JsonWriter json;
    json.open_array();
    json.number(0.1f);  // the float's shortest digits
    json.number(0.1);
    // The second argument is a count of significant digits: 2/3 at ten digits is rounded to
    // 0.6666666667.
    json.number(2.0 / 3.0, 10);
    json.number(nan);
    json.number(std::numeric_limits<float>::infinity());
    json.number(-std::numeric_limits<double>::infinity(), 10);
    json.open_object();
    json.key("q\"\n");
    json.string("\x01\xe9\\");
    json.close_object();
    json.close_array();
    EXPECT_EQ(json.take(), R"([0.1,0.1,0.6666666667,null,null,null,{"q\"\n":"\u0001\u00e9\\"}])");
}

}  // namespace
}  // namespace rivo
