// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include "show/wrap_text.h"

namespace velmora {

// A line ends at the first break character at or past the width, and LF CR is inserted after that
// character. With width 5, the blank after "ab" is too early, so the line runs on to the one after
// "cdefgh".
TEST(WrapText, Cases) {
    const std::string longWord(60, 'x');
    // A blank at position 31 (1-based) is the first break at or after 28.
    const std::string at31 = std::string(30, 'a') + " tail";
    struct Case {
        const char* what;
        std::int32_t width;
        std::string in, out;
    } cases[] = {
        {"empty", 28, "", ""},
        {"width zero", 0, "some text", ""},
        {"no break characters", 28, longWord, longWord},
        {"first break at 31", 28, at31, std::string(30, 'a') + " \n\rtail"},
        {"break below width does not end", 5, "ab cdefgh ij", "ab cdefgh \n\rij"},
        {"trailing break gets nothing", 3, "abc,", "abc,"},
        {"break set", 1, "a,b-c!d?e+f=g h", "a,\n\rb-\n\rc!\n\rd?\n\re+\n\rf=\n\rg \n\rh"},
        {"existing CR LF kept, LF counts next", 4, "ab\r\ncd ef gh", "ab\r\ncd \n\ref gh"},
    };
    for (const Case& c : cases) EXPECT_EQ(WrapText(c.width, c.in), c.out) << c.what;
}

TEST(WrapText, KeepsEveryCharacterInOrder) {
    std::string text = "The quick, brown fox - jumps over the lazy dog! Again? Yes+no=maybe.";
    std::string out = WrapText(10, text);
    std::string stripped;
    for (std::size_t i = 0; i < out.size(); ++i) {
        // The input holds no LF CR pair of its own, so removing the inserted pairs must give it
        // back. The extra increment skips the second character of the pair.
        if (out.compare(i, 2, "\n\r") == 0) {
            ++i;
            continue;
        }
        stripped += out[i];
    }
    EXPECT_EQ(stripped, text);
}

}  // namespace velmora
