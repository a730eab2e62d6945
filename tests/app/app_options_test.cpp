// SPDX-License-Identifier: MIT
#include "app/app_options.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "host/command_line.h"

namespace velmora {
namespace {

// Checks the command-line parser: which arguments it accepts, what values they yield, which words
// are left for the screen-saver mode rule, and what the error texts say. Many tests walk a table
// of rows and print the row's arguments on failure. This helper uses the default option set, which
// refuses unknown double-dash words, while the Windows tests pass their own set to parseAppOptions
// directly. The environment lookup is a function argument, so a test can decide what
// XSCREENSAVER_WINDOW holds.
std::optional<AppOptions> parse(std::vector<std::string> args, std::string* error = nullptr,
                                const char* (*env)(const char*) = nullptr) {
    std::string e;
    auto o = parseAppOptions(args, e, env);
    if (error) *error = e;
    return o;
}

TEST(AppOptions, NumbersAreTheWholeTextWithinTheirRange) {
    struct Case {
        std::vector<std::string> args;
        bool ok;
    };
    // Many refused rows differ from a good value in one detail, such as a space, a sign, an
    // exponent or a missing digit. Others sit next to a limit: 536870911 passes and 536870912 does
    // not, and a width of 16 passes while 15 does not.
    const Case cases[] = {
        {{"--frames", "5"}, true},         {{"--frames", "100000000"}, true}, {{"--frames", " 5"}, false},
        {{"--frames", "5 "}, false},       {{"--frames", "+5"}, false},       {{"--frames", "-5"}, false},
        {{"--frames", "0"}, false},        {{"--frames", "0x10"}, false},     {{"--frames", ""}, false},
        {{"--frames", "99999999999999999999999"}, false},                    {{"--every", "1.0"}, false},
        {{"--size", "16x8192"}, true},     {{"--size", " 16x16"}, false},     {{"--size", "16x 16"}, false},
        {{"--size", "+16x16"}, false},     {{"--size", "15x16"}, false},      {{"--size", "16x16x16"}, false},
        {{"--fps", "29.97"}, true},        {{"--fps", ".5e3"}, false},        {{"--fps", "1e3"}, false},
        {{"--fps", "-1"}, false},          {{"--fps", "nan"}, false},         {{"--fps", "inf"}, false},
        {{"--fps", "abc"}, false},         {{"--fps", ""}, false},            {{"--fps", "0.5"}, false},
        {{"--fps", "1.2.3"}, false},       {{"--record-fps", "30"}, true},    {{"--max-fps", "1000"}, true},
        {{"--max-fps", "1000.01"}, false}, {{"--max-fps", " 30"}, false},     {{"--camera-speed", "536870911"}, true},
        {{"--camera-speed", "536870912"}, false}, {{"--seconds-per-site", "+3"}, false},
        {{"--window-id", "0x2a00007"}, true},  {{"--window-id", "44040199"}, true},
        {{"--window-id", "-5"}, false},        {{"--window-id", "0x"}, false}, {{"--window-id", "$1f"}, false},
        {{"--start-utc", "2024-02-29T23:59:59Z"}, true},
        {{"--gl-samples", "0"}, true},     {{"--gl-samples", "16"}, true},    {{"--gl-samples", "17"}, false},
        {{"--gl-samples", "-1"}, false},   {{"--gl-samples", "auto"}, false},
    };
    for (const Case& c : cases) {
        std::string error;
        const auto o = parse(c.args, &error);
        EXPECT_EQ(o.has_value(), c.ok) << c.args[0] << " \"" << c.args[1] << "\": " << error;
        // The message names the flag and the text it refused.
        if (!c.ok) {
            // rfind with position 0 can match nowhere but at the start, so a result of 0 means the
            // message begins with this flag.
            EXPECT_EQ(error.rfind(c.args[0] + " wants ", 0), 0u) << error;
        }
    }
    // The optional is dereferenced without a check here, so these lines must keep to arguments
    // that parse.
    EXPECT_EQ(parse({"--fps", "29.97"})->fps, 29.97);
    // The value 0x2a00007 is 44040199, the decimal form accepted in the table above.
    EXPECT_EQ(parse({"--window-id", "0x2a00007"})->hostWindow, 0x2a00007u);
    EXPECT_EQ(parse({"--size", "640x360"})->height, 360);
    EXPECT_EQ(parse({"--gl-samples", "8"})->glSamples, 8);
    EXPECT_EQ(parse({"--record", "/tmp/x"})->glSamples, kAutoSamples) << "the driver's choice unless asked";
}

// "--fps" alone is the frame-rate text; a number after it is the recording rate, and anything
// that tries to be one must be a valid one. A refused rate never turns into a mode argument.
TEST(AppOptions, FpsAloneShowsTheRateAndANumberAfterItMustBeValid) {
    struct Case {
        std::vector<std::string> args;
        bool ok;
        bool showFps;
        std::vector<std::string> saverArgs;
    };
    // What follows the flag decides: "-.5" looks like a number and is refused, while "-p" does not
    // and stays a mode argument together with its "123".
    const Case cases[] = {
        {{"--fps"}, true, true, {}},
        {{"-fps"}, true, true, {}},
        {{"--fps", "/s"}, true, true, {"/s"}},
        {{"-root", "-fps", "-no-flash"}, true, true, {}},
        {{"--fps", "--window"}, true, true, {}},
        {{"--fps", "-p", "123"}, true, true, {"-p", "123"}},
        {{"--fps", "30"}, true, false, {}},
        {{"--fps", "-1"}, false, false, {}},
        {{"-fps", "-.5"}, false, false, {}},
        {{"--fps", "nan"}, false, false, {}},
        {{"--fps", ""}, false, false, {}},
    };
    // Captures nothing, so it converts to the plain function pointer that parse takes. It answers
    // every name with the same window id.
    auto env = [](const char*) -> const char* { return "0x1234"; };
    for (const Case& c : cases) {
        std::string error;
        const auto o = parse(c.args, &error, env);
        // Has to be an ASSERT: if a row expected to fail did parse, the checks below would run on
        // a result the row does not describe.
        ASSERT_EQ(o.has_value(), c.ok) << c.args.size() << " args, first " << c.args[0] << ": " << error;
        if (!o) continue;
        // The setting has a value only when the flag stood for the text on screen. With "30" after
        // it the flag was the recording rate, so the setting stays unset.
        EXPECT_EQ(o->setting(kShowFpsSetting).has_value(), c.showFps) << c.args[0];
        EXPECT_EQ(o->saverArgs, c.saverArgs) << c.args[0];
    }
}

// Single-dash words go to the mode choice as the screen-saver rule reads them; a double-dash
// word that is no option is an error, never a mode.
TEST(AppOptions, UnknownDoubleDashOptionsAreErrorsAndOtherWordsAreModeArguments) {
    // "--fps=30" is among them because a value has to be an argument of its own, and "--Window"
    // because the spelling is case-sensitive.
    for (const char* word : {"--", "--s", "---s", "--fps=30", "--Window", "--help-me"}) {
        std::string error;
        EXPECT_FALSE(parse({word}, &error)) << word;
        EXPECT_EQ(error, std::string("unknown option ") + word);
    }
    // "-fpsx" shows that an option must match the whole word: a longer word that starts like one
    // is passed on as a mode argument.
    for (const char* word : {"/s", "-x", "s", "-fpsx", "/c:1234"}) {
        const auto o = parse({word});
        ASSERT_TRUE(o) << word;
        EXPECT_EQ(o->saverArgs, std::vector<std::string>{word});
    }
    std::string error;
    // The leading space is enough to refuse the id, and the parse then fails instead of falling
    // back to the root window. The message quotes the text with its space.
    EXPECT_FALSE(parse({"--root"}, &error, [](const char*) -> const char* { return " 0x1234"; }));
    EXPECT_EQ(error, "XSCREENSAVER_WINDOW does not name a window: \" 0x1234\"");
}

TEST(AppOptions, StartUtcIsARealCalendarTime) {
    struct Case {
        const char* text;
        std::optional<std::int64_t> want;
    };
    // Wanted values are seconds since the start of 1970 in UTC, negative before it and too large
    // for 32 bits in year 9999. February 29 exists in 2000, which 400 divides, but not in 1900.
    // The leap second of 2016 gives 1483228799, one less than the first second of 2017.
    const Case cases[] = {
        {"1970-01-01T00:00:00Z", 0},
        {"2026-06-21T13:44:00Z", 1782049440},
        {"2024-02-29T12:00:00Z", 1709208000},
        {"2000-02-29T00:00:00Z", 951782400},
        {"0001-01-01T00:00:00Z", -62135596800},
        {"9999-12-31T23:59:59Z", 253402300799},
        // A leap second: only 23:59:60 on a month's last day, read as 23:59:59.
        {"2016-12-31T23:59:60Z", 1483228799},
        {"2015-06-30T23:59:60Z", 1435708799},
        {"2016-12-30T23:59:60Z", std::nullopt},
        {"2016-12-31T23:58:60Z", std::nullopt},
        {"2016-12-31T23:59:61Z", std::nullopt},
        {"2023-02-29T00:00:00Z", std::nullopt},
        {"2023-02-30T00:00:00Z", std::nullopt},
        {"2024-04-31T00:00:00Z", std::nullopt},
        {"1900-02-29T00:00:00Z", std::nullopt},
        {"0000-01-01T00:00:00Z", std::nullopt},
        {"-001-01-01T00:00:00Z", std::nullopt},
        {" 2026-06-21T13:44:00Z", std::nullopt},
        {"2026-06-21T13:44:00Z ", std::nullopt},
        {"2026-6-21T13:44:00Z", std::nullopt},
        {"2026-06-21 13:44:00Z", std::nullopt},
        {"2026-06-21T24:00:00Z", std::nullopt},
        {"2026-06-21T13:60:00Z", std::nullopt},
        {"2026-06-21T13:44:00", std::nullopt},
        {"2026-06-21T+3:44:00Z", std::nullopt},
        {"2026-00-10T13:44:00Z", std::nullopt},
        {"2026-13-10T13:44:00Z", std::nullopt},
        {"2026-06-00T13:44:00Z", std::nullopt},
    };
    // Comparing optionals covers both kinds of row: an empty result equals nullopt and differs
    // from any number, 0 included.
    for (const Case& c : cases) EXPECT_EQ(parseUtcTimestamp(c.text), c.want) << c.text;
}

// The Windows program takes only its own options and leaves every other argument to the
// screen-saver command line, whose mode rule decides.
TEST(AppOptions, WindowsLeavesOtherArgumentsToTheModeRule) {
    // saverArgs lists what must remain once the program's own options and their values are taken
    // out. In this set "--fps" takes no number, so "30" stays behind in the "/s" row. "--no-flash"
    // alone leaves an empty list, for which the mode rule chooses Configure.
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
        // Rows such as "--record out" and "--root" must not merely be passed on; they must also
        // leave the recording folder and the host unset.
        EXPECT_FALSE(o->recordDir) << label;
        EXPECT_EQ(o->host, AppOptions::Host::None) << label;
    }
    std::string error;
    // "--fps" is followed by another option here, and both "--trace" and "--max-fps" must still
    // find their values.
    auto o = parseAppOptions({"/s", "--fps", "--trace", "t.jsonl", "--max-fps", "20"}, error, nullptr,
                             OptionSet::Windows);
    ASSERT_TRUE(o) << error;
    EXPECT_EQ(o->setting(kShowFpsSetting), 1);
    EXPECT_EQ(o->traceFile, "t.jsonl");
    EXPECT_EQ(o->maxFps, 20);
}

TEST(AppOptions, WindowsMessagesNameOnlyWindowsThings) {
    std::string error;
    EXPECT_FALSE(parseAppOptions({"/s", "--max-fps", "fast"}, error, nullptr, OptionSet::Windows));
    EXPECT_NE(error.find("--max-fps"), std::string::npos);
    // The error and the usage text are joined so that one search per word covers both. Searching
    // for "--window" also catches "--window-id", since it is a prefix of it.
    const std::string usage = std::string(error) + usageText(OptionSet::Windows);
    for (const char* foreign : {"--record", "--root", "XSCREENSAVER_WINDOW", "X server", "X window", "--window"})
        EXPECT_EQ(usage.find(foreign), std::string::npos) << foreign;
    // A positive check, without which an empty usage text would pass the loop above.
    EXPECT_NE(usage.find("/c:HWND"), std::string::npos);
}

TEST(AppOptions, PosixRejectsUnknownOptions) {
    std::string error;
    // No option set is given, so this also pins the default: the same word that the Windows set
    // passes on is an error here.
    EXPECT_FALSE(parseAppOptions({"--bogus"}, error));
    EXPECT_EQ(error, "unknown option --bogus");
    // The variable's text is hexadecimal, 2 x 16 + 10, hence the 42 expected below.
    auto o = parseAppOptions({"-root"}, error, [](const char*) -> const char* { return "0x2a"; });
    ASSERT_TRUE(o) << error;
    EXPECT_EQ(o->host, AppOptions::Host::Root);
    EXPECT_EQ(o->hostWindow, 42u);
}

// The window system and the wallpaper host on Linux.
TEST(AppOptions, PlatformIsX11OrWaylandAndWallpaperIsAHost) {
    using P = AppOptions::Platform;
    // The platform column matters for accepted rows alone; refused rows carry Auto as a filler
    // that is not compared.
    struct Case {
        std::vector<std::string> args;
        bool ok;
        P platform;
    } cases[] = {
        {{"/s"}, true, P::Auto},
        {{"/s", "--platform", "x11"}, true, P::X11},
        {{"--platform", "wayland", "/s"}, true, P::Wayland},
        {{"/s", "--platform", "Wayland"}, false, P::Auto},
        {{"/s", "--platform", ""}, false, P::Auto},
        {{"/s", "--platform"}, false, P::Auto},
    };
    for (const Case& c : cases) {
        std::string error;
        auto o = parseAppOptions(c.args, error);
        ASSERT_EQ(o.has_value(), c.ok) << c.args.back() << ": " << error;
        if (o) {
            EXPECT_EQ(o->platform, c.platform);
            // The flag and its value must vanish from the mode arguments whether they stand before
            // or after "/s".
            EXPECT_EQ(o->saverArgs, std::vector<std::string>{"/s"});
        }
    }
    // The wallpaper is chosen as a host and leaves no word behind for the mode rule.
    auto o = parse({"--wallpaper"});
    ASSERT_TRUE(o);
    EXPECT_EQ(o->host, AppOptions::Host::Wallpaper);
    EXPECT_TRUE(o->saverArgs.empty());
}

// The frame-rate cap: unset (the display's rate when swaps do not wait for it), 0 for none, or
// a plain rate.
TEST(AppOptions, MaxFpsIsUnsetZeroOrAPlainRate) {
    // The optional keeps "not given" apart from an explicit 0, which a plain double could not do.
    struct Case {
        std::vector<std::string> args;
        bool ok;
        std::optional<double> maxFps;
    } cases[] = {
        {{"/s"}, true, std::nullopt},
        {{"/s", "--max-fps", "0"}, true, 0.0},
        {{"/s", "-max-fps", "30"}, true, 30.0},
        {{"/s", "--max-fps", "1000"}, true, 1000.0},
        {{"/s", "--max-fps", ""}, false, std::nullopt},
        {{"/s", "--max-fps", "0.5"}, false, std::nullopt},
        {{"/s", "--max-fps", "-1"}, false, std::nullopt},
        {{"/s", "--max-fps", "1001"}, false, std::nullopt},
        {{"/s", "--max-fps", "60x"}, false, std::nullopt},
        {{"/s", "--max-fps"}, false, std::nullopt},
    };
    // Zero is accepted although 0.5 is refused, so it is a special value and not the low end of
    // the range. At the top, 1000 passes and 1001 does not.
    for (const Case& c : cases) {
        std::string error;
        auto o = parseAppOptions(c.args, error);
        // The value is the third argument, after "/s" and the flag. Rows without one are labelled
        // "none", which also avoids reading past the end.
        const std::string what = c.args.size() > 2 ? "\"" + c.args[2] + "\"" : "none";
        ASSERT_EQ(o.has_value(), c.ok) << what;
        if (o) EXPECT_EQ(o->maxFps, c.maxFps) << what;
        else EXPECT_NE(error.find("--max-fps"), std::string::npos) << what;
    }
}

TEST(AppOptions, MonitorsAndDpi) {
    std::string error;
    // Two screens side by side: the second starts at x = 1920, where the first one ends.
    auto o = parseAppOptions({"--record", "/tmp/x", "--monitors-layout", "1920x1080+0+0,1920x1080+1920+0", "--dpi",
                              "192", "-monitors", "primary"},
                             error);
    ASSERT_TRUE(o) << error;
    // Settings are held as plain numbers, so the enum value is cast for the comparison.
    EXPECT_EQ(o->setting(kMonitorsSetting), static_cast<int>(MonitorsMode::Primary));
    ASSERT_TRUE(o->monitorsLayout);
    EXPECT_EQ(o->monitorsLayout->size(), 2u);
    EXPECT_EQ(o->dpi, 192.0);
    // An empty list proves that the values were consumed with their flags, the single-dash
    // "-monitors" included.
    EXPECT_TRUE(o->saverArgs.empty());

    struct Bad {
        std::vector<std::string> args;
        const char* message;
    };
    // Each message is the expected beginning, not necessarily the whole text, as the check below
    // compares the start alone.
    const Bad bad[] = {
        {{"--monitors", "all"}, "--monitors wants each, primary or span"},
        {{"--monitors"}, "--monitors needs a value"},
        {{"--dpi", "0"}, "--dpi wants a whole number from 24 to 960"},
        {{"--dpi", "96.5"}, "--dpi wants a whole number from 24 to 960"},
        {{"--monitors-layout", "1920x1080"}, "--monitors-layout wants WxH+X+Y"},
    };
    for (const Bad& b : bad) {
        // Cleared so that a message left by the previous row cannot satisfy the check.
        error.clear();
        EXPECT_FALSE(parseAppOptions(b.args, error)) << b.message;
        EXPECT_EQ(error.rfind(b.message, 0), 0u) << error;
    }
}

// Global because the parser takes a plain function pointer, which cannot carry the row's value.
// Set it before each parse that uses managerEnvironment; null stands for an unset variable.
const char* gManagerWindow = nullptr;
const char* managerEnvironment(const char* name) {
    return std::string(name) == "XSCREENSAVER_WINDOW" ? gManagerWindow : nullptr;
}

// A manager names its window in the variable; without one, --root means the root window.
TEST(AppOptions, RootTakesTheManagersWindowElseTheRootWindow) {
    struct Case {
        const char* variable;  // null: unset
        bool ok;
        std::uint64_t window;  // 0: the root window itself
    };
    // An empty variable counts as unset and selects the root window, but the text "0" is refused,
    // although 0 in the result is how the root window is expressed.
    const Case cases[] = {
        {"12345", true, 12345}, {"0x2a", true, 42},  {nullptr, true, 0},  {"", true, 0},
        {"not-a-window", false, 0}, {"0", false, 0}, {"-5", false, 0},
    };
    for (const Case& c : cases) {
        gManagerWindow = c.variable;
        for (const char* flag : {"--root", "-root"}) {
            std::string error;
            const auto o = parse({flag}, &error, managerEnvironment);
            // The null row needs its own text here, since appending a null pointer to a string is
            // undefined.
            const std::string label = std::string(flag) + " with " + (c.variable ? c.variable : "(unset)");
            ASSERT_EQ(o.has_value(), c.ok) << label << ": " << error;
            if (!c.ok) {
                EXPECT_EQ(error.rfind("XSCREENSAVER_WINDOW does not name a window", 0), 0u) << label << ": " << error;
                continue;
            }
            EXPECT_EQ(o->host, AppOptions::Host::Root) << label;
            EXPECT_EQ(o->hostWindow, c.window) << label;
        }
    }
    // Restores the unset state, so that no value from the table outlives this test.
    gManagerWindow = nullptr;
}

TEST(AppOptions, LinuxHelpNamesXWindows) {
    const std::string text = usageText(OptionSet::Posix);
    // The counterpart of the Windows check: neither system's help may use the other's word for a
    // window handle.
    EXPECT_EQ(text.find("HWND"), std::string::npos);
    EXPECT_NE(text.find("/p WINDOW"), std::string::npos);
    EXPECT_NE(text.find("virtual root"), std::string::npos);
}

}  // namespace
}  // namespace velmora
