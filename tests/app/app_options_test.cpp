#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/app_options.h"
#include "host/command_line.h"

namespace velmora {

// The Windows program takes only its own options and leaves every other argument to the
// screen-saver command line, whose mode rule decides.
TEST(AppOptions, WindowsLeavesOtherArgumentsToTheModeRule) {
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> saverArgs;
        SaverMode mode;
    } cases[] = {
        {{"--bogus"}, {"--bogus"}, SaverMode::Run},
        {{"--record", "out"}, {"--record", "out"}, SaverMode::Run},
        {{"--root"}, {"--root"}, SaverMode::Run},
        {{"-root"}, {"-root"}, SaverMode::Run},
        {{"--window-id", "5"}, {"--window-id", "5"}, SaverMode::Run},
        {{"/c", "--size", "10x10"}, {"/c", "--size", "10x10"}, SaverMode::Configure},
        {{"/p", "1234", "--trace", "t.jsonl"}, {"/p", "1234"}, SaverMode::Preview},
        {{"/s", "--fps", "30"}, {"/s", "30"}, SaverMode::Run},
        {{"--no-flash"}, {}, SaverMode::Configure},
    };
    for (const Case& c : cases) {
        const std::string label = c.args[0] + (c.args.size() > 1 ? " " + c.args[1] : "");
        std::string error;
        const auto o = parseAppOptions(c.args, error, nullptr, OptionSet::Windows);
        ASSERT_TRUE(o) << label << ": " << error;
        EXPECT_EQ(o->saverArgs, c.saverArgs) << label;
        EXPECT_EQ(chooseMode(o->saverArgs).mode, c.mode) << label;
        EXPECT_FALSE(o->recordDir) << label;
        EXPECT_EQ(o->host, AppOptions::Host::None) << label;
    }
    std::string error;
    auto o = parseAppOptions({"/s", "--fps", "--trace", "t.jsonl", "--max-fps", "20"}, error, nullptr,
                             OptionSet::Windows);
    ASSERT_TRUE(o) << error;
    EXPECT_TRUE(o->showFps);
    EXPECT_EQ(o->traceFile, "t.jsonl");
    EXPECT_EQ(o->maxFps, 20);
}

TEST(AppOptions, WindowsMessagesNameOnlyWindowsThings) {
    std::string error;
    EXPECT_FALSE(parseAppOptions({"/s", "--max-fps", "fast"}, error, nullptr, OptionSet::Windows));
    EXPECT_NE(error.find("--max-fps"), std::string::npos);
    const std::string usage = std::string(error) + usageText(OptionSet::Windows);
    for (const char* foreign : {"--record", "--root", "XSCREENSAVER_WINDOW", "X server", "X window", "--window"})
        EXPECT_EQ(usage.find(foreign), std::string::npos) << foreign;
    EXPECT_NE(usage.find("/c:HWND"), std::string::npos);
}

TEST(AppOptions, PosixRejectsUnknownOptions) {
    std::string error;
    EXPECT_FALSE(parseAppOptions({"--bogus"}, error));
    EXPECT_EQ(error, "unknown option --bogus");
    auto o = parseAppOptions({"-root"}, error, [](const char*) -> const char* { return "0x2a"; });
    ASSERT_TRUE(o) << error;
    EXPECT_EQ(o->host, AppOptions::Host::Root);
    EXPECT_EQ(o->hostWindow, 42u);
}

}  // namespace velmora
