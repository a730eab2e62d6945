// SPDX-License-Identifier: MIT
#include "app/json_text.h"

#include <gtest/gtest.h>

#include <string>

namespace velmora {
namespace {

// Checks the bytes that appendJsonString and JsonWriter append to a caller's string, and what
// complete() reports afterwards. Text goes in as Windows-1252 and must come out as quoted, escaped
// UTF-8. The writer cases cover nesting and separators first, then calls that do not balance.
TEST(JsonText, ShowTextsBecomeUtf8JsonStrings) {
    struct Case {
        std::string text;  // Windows-1252
        std::string json;
    };
    const Case cases[] = {
        {"12:47:53", "\"12:47:53\""},
        {"say \"hi\" \\ bye", "\"say \\\"hi\\\" \\\\ bye\""},
        {"line\n\rnext", "\"line\\u000a\\u000dnext\""},
        {"Chich\xE9n Itz\xE1", "\"Chich\xC3\xA9n Itz\xC3\xA1\""},
        {"\x80 \x92 \x99", "\"\xE2\x82\xAC \xE2\x80\x99 \xE2\x84\xA2\""},
        {"\x81\x7F", "\"\\u0081\\u007f\""},
        {"", "\"\""},
    };
    for (const Case& c : cases) {
        // Starting with "x" shows that the function appends and keeps what the string already
        // holds.
        std::string out = "x";
        appendJsonString(out, c.text);
        EXPECT_EQ(out, "x" + c.json) << testing::PrintToString(c.text);
    }
}

TEST(JsonWriter, PlacesCommasAndBracketsAtEveryDepth) {
    std::string out;
    JsonWriter j(out);
    // 0.1f comes out with nine significant digits, and 4294967296 is 2^32, one more than 32 bits
    // can hold.
    j.beginObject()
        .number("a", 0.1f)
        .integer("n", 4294967296LL)
        .beginArray("xs")
        .number(1)
        .number(-2.5)
        .beginObject()
        .boolean("b", false)
        .end()
        .beginArray()
        .end()
        .end()
        .beginObject("o")
        .null("z")
        .end()
        .text("t", "\xE9\"")
        .end();
    EXPECT_EQ(out, R"({"a":0.100000001,"n":4294967296,"xs":[1,-2.5,{"b":false},[]],"o":{"z":null},"t":")"
                   "\xC3\xA9"
                   R"(\""})");
    EXPECT_TRUE(j.complete());
}

TEST(JsonWriter, UnbalancedUseIsReportedNotUndefined) {
    std::string out;
    JsonWriter open(out);
    open.beginObject();
    EXPECT_FALSE(open.complete());
    JsonWriter extra(out);
    extra.end();
    EXPECT_FALSE(extra.complete());
    JsonWriter deep(out);
    // Begins and ends match in number here, but kDepth + 1 levels pass the limit, so complete()
    // must still be false.
    for (std::size_t i = 0; i <= JsonWriter::kDepth; ++i) deep.beginArray();
    for (std::size_t i = 0; i <= JsonWriter::kDepth; ++i) deep.end();
    EXPECT_FALSE(deep.complete());
}

}  // namespace
}  // namespace velmora
