// SPDX-License-Identifier: MIT
#include "settings/settings_dialog_model.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/null/memory_profile_store.h"

namespace velmora {
namespace {

// Pins how the settings dialog turns an ini file into its model and back. loadDialogModel reads
// the text into ticks and list indexes, and saveDialogModel writes those as keys of the Misc and
// Main sections in a single write. A value that matches no list item loads as the first item, so
// loading and then saving replaces odd values with what the dialog showed. A save that fails must
// leave the stored file as it was.
const std::string kPath = "/home/ana/.config/velmora/Zuruzod.ini";

TEST(SettingsDialogModel, LoadsAsTheDialogShowsTheFile) {
    // The defaulted members are what the dialog shows when their keys are missing, so a row only
    // spells out fields up to the last one that differs. Lists are compared by item text, except
    // monitors, which is compared by index.
    struct Case {
        const char* name;
        std::optional<std::string> file;
        bool showFPS;
        const char* seconds;
        const char* speed;
        int monitors = 0;
        const char* maxFps = "Display";
        bool noFlash = false;
        const char* clock = "Locale";
        bool burnInCare = false;
        const char* sky = "Designed";
    };
    // ShowSeconds is matched as text, so 020 and 0x1e find no item and give 10. The other lists
    // are read as numbers first: CameraSpeed=02 gives 2x and MaxFps=0x1e gives 30. A tick needs a
    // non-zero integer, so 2 and -3 tick while "yes" and "on" do not.
    const Case cases[] = {
        {"no file", std::nullopt, false, "10", "1x"},
        {"empty file", "", false, "10", "1x"},
        {"ShowSeconds 15 is no item", "[Main]\nShowSeconds=15\n", false, "10", "1x"},
        {"ShowSeconds 020 is matched as text", "[Main]\nShowSeconds=020\n", false, "10", "1x"},
        {"ShowSeconds 20", "[Main]\nShowSeconds=20\n", false, "20", "1x"},
        {"ShowSeconds blanks and quotes go", "[Main]\nShowSeconds = '30' \n", false, "30", "1x"},
        {"ShowSeconds 0x1e is no item", "[Main]\nShowSeconds=0x1e\n", false, "10", "1x"},
        {"CameraSpeed 02 is read as a number", "[Main]\nCameraSpeed=02\n", false, "10", "2x"},
        {"CameraSpeed 0x3", "[Main]\nCameraSpeed=0x3\n", false, "10", "3x"},
        {"CameraSpeed 0", "[Main]\nCameraSpeed=0\n", false, "10", "1x"},
        {"CameraSpeed 4", "[Main]\nCameraSpeed=4\n", false, "10", "1x"},
        {"CameraSpeed -2", "[Main]\nCameraSpeed=-2\n", false, "10", "1x"},
        {"CameraSpeed text", "[Main]\nCameraSpeed=2x\n", false, "10", "1x"},
        {"ShowFPS 2 ticks", "[Misc]\nShowFPS=2\n", true, "10", "1x"},
        {"ShowFPS yes does not", "[Misc]\nShowFPS=yes\n", false, "10", "1x"},
        {"all three, names in any case", "[MISC]\nshowfps=1\n[main]\nSHOWSECONDS=30\ncameraspeed=3\n", true, "30", "3x"},
        {"Monitors 1", "[Main]\nmonitors=1\n", false, "10", "1x", 1},
        {"Monitors 2", "[Main]\nMonitors=2\n", false, "10", "1x", 2},
        {"Monitors 3 is no item", "[Main]\nMonitors=3\n", false, "10", "1x", 0},
        {"Monitors -1 is no item", "[Main]\nMonitors=-1\n", false, "10", "1x", 0},
        {"HUD and pacing choices", "[Main]\nMaxFps=0x1e\nNoFlash=1\nClockFormat=2\nBurnInCare=-3\n", false, "10", "1x",
         0, "30", true, "12-hour", true},
        {"MaxFps 60, 24-hour clock", "[Main]\nmaxfps=60\nclockformat=1\n", false, "10", "1x", 0, "60", false,
         "24-hour"},
        {"MaxFps 45 and clock 3 are no items", "[Main]\nMaxFps=45\nClockFormat=3\n", false, "10", "1x"},
        {"on/off as text does not tick", "[Main]\nNoFlash=yes\nBurnInCare=on\n", false, "10", "1x"},
        {"the real sky", "[Main]\nSky=1\n", false, "10", "1x", 0, "Display", false, "Locale", false, "Real Sun"},
        {"Sky 2 is no item", "[Main]\nSky=2\n", false, "10", "1x"},
    };
    for (const Case& c : cases) {
        MemoryProfileStore store;
        if (c.file) store.setFile(kPath, *c.file);
        // The caller states whether the file exists. "no file" passes false and "empty file"
        // passes true, and both must show the same defaults.
        const SettingsDialogModel m = loadDialogModel(store, kPath, store.exists(kPath));
        EXPECT_EQ(m.showFPS, c.showFPS) << c.name;
        // The range checks are fatal because the index is used as a subscript below; cast to
        // size_t, -1 would become a huge offset.
        ASSERT_GE(m.showSecondsIndex, 0);
        ASSERT_LT(m.showSecondsIndex, 3);
        ASSERT_GE(m.cameraSpeedIndex, 0);
        ASSERT_LT(m.cameraSpeedIndex, 3);
        EXPECT_EQ(kShowSecondsItems[static_cast<std::size_t>(m.showSecondsIndex)], c.seconds) << c.name;
        EXPECT_EQ(kCameraSpeedItems[static_cast<std::size_t>(m.cameraSpeedIndex)], c.speed) << c.name;
        EXPECT_EQ(m.monitorsIndex, c.monitors) << c.name;
        ASSERT_GE(m.maxFpsIndex, 0);
        ASSERT_LT(m.maxFpsIndex, 4);
        ASSERT_GE(m.clockFormatIndex, 0);
        ASSERT_LT(m.clockFormatIndex, 3);
        EXPECT_EQ(kMaxFpsItems[static_cast<std::size_t>(m.maxFpsIndex)], c.maxFps) << c.name;
        EXPECT_EQ(m.noFlash, c.noFlash) << c.name;
        EXPECT_EQ(kClockFormatItems[static_cast<std::size_t>(m.clockFormatIndex)], c.clock) << c.name;
        EXPECT_EQ(m.burnInCare, c.burnInCare) << c.name;
        ASSERT_GE(m.skyIndex, 0);
        ASSERT_LT(m.skyIndex, 2);
        EXPECT_EQ(kSkyItems[static_cast<std::size_t>(m.skyIndex)], c.sky) << c.name;
    }
}

TEST(SettingsDialogModel, SavesEveryKeyInOneChange) {
    struct Case {
        const char* name;
        std::optional<std::string> before;
        SettingsDialogModel model;
        const char* after;
    };
    // The braces follow the model's field order: showFPS, seconds, speed, monitors, maxFps,
    // noFlash, clock, burnInCare, sky. Seconds, speed and maxFps store the item's value, so index
    // 2 writes ShowSeconds=30 and maxFps index 3 writes 15; monitors, clock and sky store the
    // index itself. In an existing file a known key is changed in place, missing keys go to the
    // end of their section, a missing section goes to the end of the file, and CRLF line ends are
    // kept.
    const Case cases[] = {
        {"new file in write order", std::nullopt, {true, 2, 1, 2, 3, true, 2, true, 1},
         "[Misc]\nShowFPS=1\n[Main]\nShowSeconds=30\nCameraSpeed=2\nMonitors=2\nMaxFps=15\nNoFlash=1\nClockFormat=2\n"
         "BurnInCare=1\nSky=1\n"},
        {"unticked and first items", std::nullopt, {false, 0, 0},
         "[Misc]\nShowFPS=0\n[Main]\nShowSeconds=10\nCameraSpeed=1\nMonitors=0\nMaxFps=0\nNoFlash=0\nClockFormat=0\nBurnInCare=0\n"
         "Sky=0\n"},
        {"indexes out of range count as the first item", std::nullopt, {false, 7, -1, 3, 4, false, -1, false, 2},
         "[Misc]\nShowFPS=0\n[Main]\nShowSeconds=10\nCameraSpeed=1\nMonitors=0\nMaxFps=0\nNoFlash=0\nClockFormat=0\nBurnInCare=0\n"
         "Sky=0\n"},
        {"existing file keeps its other lines", "; mine\r\n[Main]\r\nCameraSpeed=3\r\nExtra=keep\r\n[Other]\r\nx=1\r\n",
         {true, 1, 0, 0, 1, false, 1},
         "; mine\r\n[Main]\r\nCameraSpeed=1\r\nExtra=keep\r\nShowSeconds=20\r\nMonitors=0\r\nMaxFps=60\r\n"
         "NoFlash=0\r\nClockFormat=1\r\nBurnInCare=0\r\nSky=0\r\n[Other]\r\nx=1\r\n[Misc]\r\nShowFPS=1\r\n"},
    };
    for (const Case& c : cases) {
        MemoryProfileStore store;
        if (c.before) store.setFile(kPath, *c.before);
        const SaveResult r = saveDialogModel(store, kPath, c.model);
        EXPECT_TRUE(r.ok) << c.name;
        EXPECT_EQ(r.error, "") << c.name;
        EXPECT_EQ(store.file(kPath), std::optional<std::string>(c.after)) << c.name;
        EXPECT_EQ(store.writeCalls(), 1) << c.name;  // one all-or-nothing change, not one per key
    }
}

TEST(SettingsDialogModel, LoadThenSaveNormalisesOddValues) {
    MemoryProfileStore store;
    // ShowSeconds=15 and Monitors=7 match no item and fall to the first. 02 and 0x2 are numbers
    // written back plainly, and 030 is decimal 30, not octal 24. The flags become 1 for any
    // non-zero integer here and 0 for the text x.
    store.setFile(kPath, "[Misc]\nShowFPS=2\n[Main]\nShowSeconds=15\nCameraSpeed=02\nMonitors=7\nMaxFps=030\n"
                         "NoFlash=5\nClockFormat=0x2\nBurnInCare=x\nSky=0x1\n");
    const SettingsDialogModel m = loadDialogModel(store, kPath, true);
    ASSERT_TRUE(saveDialogModel(store, kPath, m).ok);
    EXPECT_EQ(store.file(kPath), "[Misc]\nShowFPS=1\n[Main]\nShowSeconds=10\nCameraSpeed=2\nMonitors=0\nMaxFps=30\n"
                                 "NoFlash=1\nClockFormat=2\nBurnInCare=0\nSky=1\n");
}

TEST(SettingsDialogModel, AFailedSaveReportsThePathAndChangesNothing) {
    // Covers both a missing and an existing file: after the failure the first must still be
    // missing, not created empty.
    for (const std::optional<std::string>& before :
         {std::optional<std::string>(), std::optional<std::string>("[Main]\nShowSeconds=30\n")}) {
        // The second path holds a blank and "%s", so the message must join the path as plain text;
        // used as a format string it would come out garbled.
        for (const std::string& path : {kPath, std::string("/opt/100%s done/Zuruzod.ini")}) {
            MemoryProfileStore store;
            if (before) store.setFile(path, *before);
            store.setWritable(false);
            const SaveResult r = saveDialogModel(store, path, SettingsDialogModel{true, 2, 2});
            EXPECT_FALSE(r.ok);
            EXPECT_EQ(r.error, "Unable to write to " + path);
            EXPECT_EQ(store.file(path), before);
        }
    }
    MemoryProfileStore store;
    // An empty path fails even though this store was not made read-only, and the message then ends
    // right after its blank.
    const SaveResult r = saveDialogModel(store, "", SettingsDialogModel{});
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, "Unable to write to ");
}

}  // namespace
}  // namespace velmora
