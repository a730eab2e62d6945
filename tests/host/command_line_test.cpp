// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include "host/command_line.h"

namespace velmora {

// The tables pin how chooseMode turns the argument list into a mode and a window number, and how
// parseHandle reads such a number from text. The second argument can decide the mode: "/p" and
// "/a" alone give Run, but with "1234" they give Preview and ChangePassword. Unreadable numbers
// count as 0 and leave the mode alone.
TEST(CommandLine, ModeTable) {
    // For configure, a colon rules out the second argument: "/c:12" with "34" gives 12, and "/c:"
    // with "1234" gives 0.
    struct Case {
        std::vector<std::string> args;
        SaverMode mode;
        std::int64_t window;
    } cases[] = {
        {{}, SaverMode::Configure, 0},
        {{"/c"}, SaverMode::Configure, 0},
        {{"/C"}, SaverMode::Configure, 0},
        {{"-c"}, SaverMode::Configure, 0},
        {{"/c:1234"}, SaverMode::Configure, 1234},
        {{"/C:0x2a"}, SaverMode::Configure, 42},
        {{"/c", "1234"}, SaverMode::Configure, 1234},
        {{"/c:", "1234"}, SaverMode::Configure, 0},
        {{"/c:abc"}, SaverMode::Configure, 0},
        {{"/c:12", "34"}, SaverMode::Configure, 12},
        {{"/cx", "5"}, SaverMode::Configure, 0},
        {{"xc", "5"}, SaverMode::Configure, 5},
        {{"/s"}, SaverMode::Run, 0},
        {{"-S"}, SaverMode::Run, 0},
        {{"/a"}, SaverMode::Run, 0},
        {{"/p"}, SaverMode::Run, 0},
        {{"s"}, SaverMode::Run, 0},
        {{"c"}, SaverMode::Run, 0},
        {{"/p", "1234"}, SaverMode::Preview, 1234},
        {{"/P", "1234"}, SaverMode::Preview, 1234},
        {{"/p", "0x2a"}, SaverMode::Preview, 42},
        {{"/p", "abc"}, SaverMode::Preview, 0},
        {{"/s", "1234"}, SaverMode::Run, 0},
        {{"/a", "1234"}, SaverMode::ChangePassword, 1234},
        {{"/x", "1"}, SaverMode::Run, 0},
    };
    for (const Case& c : cases) {
        ModeChoice m = chooseMode(c.args);
        std::string label = c.args.empty() ? "(none)" : c.args[0];
        EXPECT_EQ(m.mode, c.mode) << label;
        EXPECT_EQ(m.window, c.window) << label;
    }
}

TEST(CommandLine, HandleParsing) {
    EXPECT_EQ(parseHandle("1234"), 1234);
    // A leading $ marks hexadecimal: 1 * 16 + 15 = 31.
    EXPECT_EQ(parseHandle("$1F"), 31);
    EXPECT_EQ(parseHandle("-5"), -5);
    EXPECT_EQ(parseHandle(""), 0);
    EXPECT_EQ(parseHandle("12x"), 0);
    // Too large for 64 bits, so the result is 0, not the nearest limit.
    EXPECT_EQ(parseHandle("99999999999999999999999"), 0);
}

}  // namespace velmora
