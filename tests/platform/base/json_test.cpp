/*
 * Checks that parsing rejects malformed text and that compact writing keeps field order and valid
 * UTF-8.
 */
#include "platform/base/json.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Json, BadTextParsesAsNothing) {
    // The explicit length of 16 keeps the embedded null and what follows it; without it the string
    // would end as valid JSON.
    const std::string cases[] = {"", "{", "not json", std::string("{\"a\":1}\0garbage", 16), "{\"a\":1}{",
                                 std::string(100000, '[')};
    for (const std::string& text : cases) EXPECT_FALSE(ParseJson(text)) << text.substr(0, 20);
    EXPECT_EQ(ParseJson("{\"a\":[1,2]}")->at("a").size(), 2u);
}

TEST(Json, CompactWritingKeepsTheFieldOrder) {
    OrderedJson record;
    record["zeta"] = 1;
    record["alpha"] = "x";
    record["mid"] = OrderedJson::object({{"b", true}, {"a", 0}});
    EXPECT_EQ(ToCompactJson(record), R"({"zeta":1,"alpha":"x","mid":{"b":true,"a":0}})");
}

TEST(Json, TextThatIsNotUtf8IsWrittenAsReplacementCharacters) {
    OrderedJson record;
    // The literal is split because the hex escape would otherwise take the b as another digit.
    record["name"] = std::string("a\xff" "b");
    EXPECT_EQ(ToCompactJson(record), "{\"name\":\"a\xEF\xBF\xBD" "b\"}");
}

}  // namespace
