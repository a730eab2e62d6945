// SPDX-License-Identifier: MIT
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/profile_store.h"

namespace velmora {

// The choices of the two drop-down lists, in list order.
inline constexpr std::array<std::string_view, 3> kShowSecondsItems{"10", "20", "30"};
inline constexpr std::array<std::string_view, 3> kCameraSpeedItems{"1x", "2x", "3x"};
// Item i is the Monitors value i.
inline constexpr std::array<std::string_view, 3> kMonitorsItems{"Each", "Primary", "Span"};
// The frame cap's items and the MaxFps value each one stands for (0: the display's rate).
inline constexpr std::array<std::string_view, 4> kMaxFpsItems{"Display", "60", "30", "15"};
inline constexpr std::array<std::int32_t, 4> kMaxFpsValues{0, 60, 30, 15};
// Item i is the ClockFormat value i.
inline constexpr std::array<std::string_view, 3> kClockFormatItems{"Locale", "24-hour", "12-hour"};
// Item i is the Sky value i.
inline constexpr std::array<std::string_view, 2> kSkyItems{"Designed", "Real Sun"};

// What the settings dialog shows, apart from its widgets.
struct SettingsDialogModel {
    bool showFPS = false;
    int showSecondsIndex = 0;  // into kShowSecondsItems
    int cameraSpeedIndex = 0;  // into kCameraSpeedItems
    int monitorsIndex = 0;     // into kMonitorsItems
    int maxFpsIndex = 0;       // into kMaxFpsItems
    bool noFlash = false;
    int clockFormatIndex = 0;  // into kClockFormatItems
    bool burnInCare = false;
    int skyIndex = 0;          // into kSkyItems
};

struct SaveResult {
    bool ok = false;
    std::string error;  // "Unable to write to <path>" when !ok
};

// The dialog's starting state. ShowSeconds is matched as text, letter case ignored, so "15" or
// "020" show the first item; CameraSpeed is read as a number and then matched as "<n>x", so
// "02" shows "2x" while 0 or 4 show "1x"; ShowFPS is ticked for any non-zero number. Without
// the file: "10", "1x", unticked. Monitors, ClockFormat and Sky show their item, MaxFps the item of
// its value, or the first for any other value; NoFlash and BurnInCare tick as ShowFPS does.
SettingsDialogModel loadDialogModel(ProfileStore& store, const std::string& path, bool fileExists);

// Writes Misc/ShowFPS ("1" or "0"), Main/ShowSeconds (the item's text), Main/CameraSpeed
// (the item's position plus one), Main/Monitors (the item's position), Main/MaxFps (the item's
// value), Main/NoFlash, Main/ClockFormat (the item's position), Main/BurnInCare and Main/Sky (the item's position) as one change: either
// all land or the file is left as it was. Indexes outside the lists count as the first item. On failure the caller keeps the
// dialog open with the user's choices and shows the error.
SaveResult saveDialogModel(ProfileStore& store, const std::string& path, const SettingsDialogModel& model);

}  // namespace velmora
