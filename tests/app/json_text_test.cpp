// SPDX-License-Identifier: MIT
#include "app/json_text.h"

#include <gtest/gtest.h>

#include <string>

namespace velmora {
namespace {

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
        std::string out = "x";
        appendJsonString(out, c.text);
        EXPECT_EQ(out, "x" + c.json) << testing::PrintToString(c.text);
    }
}

}  // namespace
}  // namespace velmora
