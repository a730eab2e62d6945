// SPDX-License-Identifier: MIT
#include "settings/settings_file.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/null/memory_profile_store.h"

namespace velmora {
namespace {

// Checks what readSettings hands to the show for a given ini text. Unlike the dialog, which snaps
// to its list items, it uses a number as read where it is in range, so ShowSeconds=15 stays 15;
// anything else takes the default. The orbit rate has no key of its own but follows from
// CameraSpeed, so the two are accepted or replaced together.
const std::string kPath = "/home/ana/.config/velmora/Zuruzod.ini";

TEST(ReadSettings, DefaultsAndValuesAsTheShowUsesThem) {
    struct Case {
        const char* name;
        std::optional<std::string> file;
        // Filled in field order: showFPS, showSeconds, cameraSpeed, orbitRate, monitors, maxFps,
        // noFlash, clockFormat, burnInCare, sky. Fields a row leaves out keep the values of a
        // fresh Settings, so short rows also check that absent keys change nothing.
        Settings want;
    };
    // The orbit rate is four times CameraSpeed, so 3 gives 12. The limit comes from that product:
    // 536870911 * 4 = 2147483644 still fits an int32, while 536870912 * 4 = 2147483648 does not,
    // and both fields go back to 1 and 4. Numbers may be hex, as 0x2 or $3. MaxFps=1001 and
    // negative rates give 0, the display's own rate.
    const Case cases[] = {
        {"no file", std::nullopt, {false, 10, 1, 4}},
        {"empty file", "", {false, 10, 1, 4}},
        {"dialog's choices", "[Misc]\nShowFPS=1\n[Main]\nShowSeconds=30\nCameraSpeed=3\n", {true, 30, 3, 12}},
        {"ShowFPS yes is not a number", "[Misc]\nShowFPS=yes\n", {false, 10, 1, 4}},
        {"ShowFPS 2 is true", "[misc]\nshowfps=2\n", {true, 10, 1, 4}},
        {"CameraSpeed 0x2", "[Main]\nCameraSpeed=0x2\n", {false, 10, 2, 8}},
        {"CameraSpeed $3", "[Main]\nCameraSpeed=$3\n", {false, 10, 3, 12}},
        {"CameraSpeed 5 used as read", "[Main]\nCameraSpeed=5\n", {false, 10, 5, 20}},
        {"ShowSeconds 15 used as read", "[Main]\nShowSeconds=15\n", {false, 15, 1, 4}},
        {"ShowSeconds 0 takes the default", "[Main]\nShowSeconds=0\n", {false, 10, 1, 4}},
        {"ShowSeconds negative takes the default", "[Main]\nShowSeconds=-5\n", {false, 10, 1, 4}},
        {"CameraSpeed 0 takes the default", "[Main]\nCameraSpeed=0\n", {false, 10, 1, 4}},
        {"CameraSpeed negative takes the default", "[Main]\nCameraSpeed=-1\n", {false, 10, 1, 4}},
        {"largest CameraSpeed that fits", "[Main]\nCameraSpeed=536870911\n", {false, 10, 536870911, 2147483644}},
        {"CameraSpeed whose rate overflows", "[Main]\nCameraSpeed=536870912\n", {false, 10, 1, 4}},
        {"CameraSpeed beyond 32 bits", "[Main]\nCameraSpeed=4294967297\n", {false, 10, 1, 4}},
        {"text is not a number", "[Main]\nShowSeconds=ten\nCameraSpeed=fast\n", {false, 10, 1, 4}},
        {"keys in the wrong section", "[Misc]\nShowSeconds=20\n[Main]\nShowFPS=1\n", {false, 10, 1, 4}},
        {"Monitors primary", "[Main]\nMonitors=1\n", {false, 10, 1, 4, 1}},
        {"Monitors span", "[Main]\nMonitors=0x2\n", {false, 10, 1, 4, 2}},
        {"Monitors out of range reads as each", "[Main]\nMonitors=3\n", {false, 10, 1, 4, 0}},
        {"Monitors negative reads as each", "[Main]\nMonitors=-1\n", {false, 10, 1, 4, 0}},
        {"Monitors text reads as each", "[Main]\nMonitors=span\n", {false, 10, 1, 4, 0}},
        {"HUD and pacing choices", "[Main]\nMaxFps=30\nNoFlash=1\nClockFormat=2\nBurnInCare=7\n",
         {false, 10, 1, 4, 0, 30, true, ClockFormat::H12, true}},
        {"24-hour clock", "[Main]\nClockFormat=1\n", {false, 10, 1, 4, 0, 0, false, ClockFormat::H24}},
        {"out of range: display rate, locale clock", "[Main]\nMaxFps=1001\nClockFormat=3\n", {false, 10, 1, 4}},
        {"negative MaxFps and clock", "[Main]\nMaxFps=-1\nClockFormat=-1\n", {false, 10, 1, 4}},
        {"on/off keys read as text are off", "[Main]\nNoFlash=yes\nBurnInCare=on\n", {false, 10, 1, 4}},
        {"the real sky", "[Main]\nSky=1\n", {false, 10, 1, 4, 0, 0, false, ClockFormat::Locale, false, SkyMode::Real}},
        {"a sky out of range is the designed one", "[Main]\nSky=2\n", {false, 10, 1, 4}},
        {"new keys in the wrong section", "[Misc]\nMaxFps=30\nNoFlash=1\nClockFormat=1\nBurnInCare=1\n",
         {false, 10, 1, 4}},
    };
    for (const Case& c : cases) {
        MemoryProfileStore store;
        // A row without a file leaves the store empty, so exists below gives false; an empty file
        // is present and gives true.
        if (c.file) store.setFile(kPath, *c.file);
        const Settings s = readSettings(store, kPath, store.exists(kPath));
        EXPECT_EQ(s.showFPS, c.want.showFPS) << c.name;
        EXPECT_EQ(s.showSeconds, c.want.showSeconds) << c.name;
        EXPECT_EQ(s.cameraSpeed, c.want.cameraSpeed) << c.name;
        EXPECT_EQ(s.orbitRate, c.want.orbitRate) << c.name;
        EXPECT_EQ(s.monitors, c.want.monitors) << c.name;
        EXPECT_EQ(s.maxFps, c.want.maxFps) << c.name;
        EXPECT_EQ(s.noFlash, c.want.noFlash) << c.name;
        EXPECT_EQ(s.clockFormat, c.want.clockFormat) << c.name;
        EXPECT_EQ(s.burnInCare, c.want.burnInCare) << c.name;
        EXPECT_EQ(s.sky, c.want.sky) << c.name;
    }
}

TEST(ReadSettings, AFileReportedMissingIsNotRead) {
    MemoryProfileStore store;
    store.setFile(kPath, "[Main]\nShowSeconds=30\n");
    // The store does hold the file, with 30, so a result of 10 shows that the flag alone decides.
    EXPECT_EQ(readSettings(store, kPath, false).showSeconds, 10);
}

}  // namespace
}  // namespace velmora
