// SPDX-License-Identifier: MIT
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "settings/profile_store.h"
#include "settings/settings.h"

namespace velmora {

struct SettingKey {
    std::string_view section;
    std::string_view key;
    std::int32_t def;  // also the value for zero or negative entries, which would stall the tour
};

inline constexpr SettingKey kShowFpsSetting{"Misc", "ShowFPS", 0};
inline constexpr SettingKey kShowSecondsSetting{"Main", "ShowSeconds", 10};
inline constexpr SettingKey kCameraSpeedSetting{"Main", "CameraSpeed", 1};
inline constexpr SettingKey kMonitorsSetting{"Main", "Monitors", 0};
inline constexpr std::int32_t kMonitorsChoices = 3;  // 0 each, 1 primary, 2 span
// In the order the dialog writes them, which is also the order of a new file.
inline constexpr std::array<SettingKey, 4> kSettingKeys{kShowFpsSetting, kShowSecondsSetting, kCameraSpeedSetting,
                                                        kMonitorsSetting};
static_assert(kShowSecondsSetting.def > 0 && kCameraSpeedSetting.def > 0);

// The settings as the show uses them. Without the file, or for absent or non-numeric
// keys, the defaults. Any positive value is used as read (the dialog's choices are not
// enforced here); zero or negative seconds or speed, and a speed whose orbit rate would not fit
// 32 bits, take the default instead, since they would freeze, reverse or wrap the tour. A Monitors value other than 0, 1 or 2 reads as 0.
Settings readSettings(ProfileStore& store, const std::string& path, bool fileExists);

}  // namespace velmora
