#include "lists/json_reader.h"

#include <gtest/gtest.h>

#include <string>

namespace lumaru {
namespace {

TEST(JsonReader, ReadsTheCatalogueShapes) {
    const std::optional<JsonValue> value = ParseJson(
        " {\"a\": [\"x\", \"y\\u00e9\\ud83c\\udde8\", 1, -2.5e1, true, false, null],"
        " \"b\": {\"c\": \"\\\"\\\\\\/\\n\"}, \"a\": \"second\"} \n");
    ASSERT_TRUE(value);
    const JsonValue* a = value->Member("a");
    ASSERT_NE(a, nullptr);
    ASSERT_EQ(a->kind, JsonValue::Kind::kArray);
    ASSERT_EQ(a->items.size(), 7u);
    EXPECT_EQ(a->items[1].text, "y\xC3\xA9\xF0\x9F\x87\xA8");
    EXPECT_EQ(a->items[3].number, -25.0);
    EXPECT_TRUE(a->items[4].boolean);
    EXPECT_EQ(a->items[6].kind, JsonValue::Kind::kNull);
    // Only the strings of an array, and the first of a name given twice.
    EXPECT_EQ(a->Strings(), (std::vector<std::string>{"x", "y\xC3\xA9\xF0\x9F\x87\xA8"}));
    EXPECT_EQ(value->Member("b")->Member("c")->text, "\"\\/\n");
    EXPECT_EQ(value->Member("missing"), nullptr);
    EXPECT_EQ(a->Member("a"), nullptr);
}

TEST(JsonReader, RefusesWhatIsNotOneWholeValue) {
    const std::string deep(kMaxJsonDepth + 1, '[');
    const std::string bad[] = {
        "",
        "{",
        "{\"a\":1,}",
        "[1 2]",
        "{\"a\" 1}",
        "{a:1}",
        "\"open",
        "\"tab\there\"",
        "\"\\x\"",
        "\"\\u12g4\"",
        "01",
        "1.",
        "-",
        "1e",
        "tru",
        "nul",
        "{} {}",
        "[1e999]",
        deep + std::string(kMaxJsonDepth + 1, ']'),
        std::string("[\"a\0b\"]", 7),
    };
    for (const std::string& text : bad) {
        EXPECT_FALSE(ParseJson(text)) << text;
    }
    // A lone surrogate is a character that cannot be, not an error.
    EXPECT_EQ(ParseJson("\"\\ud83c!\"")->text, "\xEF\xBF\xBD!");
    const std::string nested =
        std::string(kMaxJsonDepth - 1, '[') + std::string(kMaxJsonDepth - 1, ']');
    EXPECT_TRUE(ParseJson(nested));
}

}  // namespace
}  // namespace lumaru
