// SPDX-License-Identifier: MIT
#include "core/windows_1252.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace velmora {
namespace {

// Checks the byte-to-character mapping and the strict UTF-8 reader against each other. All 256
// bytes go out to UTF-8 and must come back unchanged, which also proves that no two bytes share a
// character; fixed cases then cover input the reader must refuse as a whole.
TEST(Windows1252, MapsEveryByteToItsCharacterAndBack) {
    for (int b = 0; b < 256; ++b) {
        std::string utf8;
        appendUtf8(utf8, windows1252CodePoint(static_cast<unsigned char>(b)));
        // Built by length, so byte 0 counts as one character instead of ending the string.
        EXPECT_EQ(utf8ToWindows1252(utf8), std::string(1, static_cast<char>(b))) << b;
    }
    EXPECT_EQ(windows1252CodePoint(0x80), 0x20ACu);  // euro sign
    EXPECT_EQ(windows1252CodePoint(0x92), 0x2019u);  // right single quotation mark
    EXPECT_EQ(windows1252CodePoint(0x81), 0x81u);    // undefined: the C1 control
    EXPECT_EQ(windows1252CodePoint(0xE9), 0xE9u);
}

TEST(Windows1252, RefusesMalformedUtf8AndCharactersTheCodePageLacks) {
    struct Case {
        const char* utf8;
        std::optional<std::string> want;
    };
    // nullopt marks a refusal, which differs from the empty result of empty input. One literal is
    // split because a hex escape would swallow the digits after it.
    const Case cases[] = {
        {"12:47:53", "12:47:53"},
        {"12.47.53 \xE2\x82\xAC", "12.47.53 \x80"},
        {"caf\xC3\xA9", "caf\xE9"},
        {"12\xE6\x99\x82" "47\xE5\x88\x86", std::nullopt},  // Japanese hour and minute signs
        {"\xE0\xBC\xA1\xE0\xBC\xA2", std::nullopt},        // Tibetan digits
        {"\xE2\x80\xAF", std::nullopt},                    // narrow no-break space
        {"\xC3", std::nullopt},                            // cut short
        {"\xC0\xAE", std::nullopt},                        // overlong
        {"\xED\xA0\x80", std::nullopt},                    // surrogate
        {"\xFF", std::nullopt},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(utf8ToWindows1252(c.utf8), c.want) << testing::PrintToString(c.utf8);
}

}  // namespace
}  // namespace velmora
