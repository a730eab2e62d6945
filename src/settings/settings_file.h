#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "settings/profile_store.h"

namespace velmora {

struct SettingKey {
    std::string_view section;
    std::string_view key;
    std::int32_t def;  // also the value for zero or negative entries, which would stall the tour
};

inline constexpr SettingKey kShowFpsSetting{"Misc", "ShowFPS", 0};
inline constexpr SettingKey kShowSecondsSetting{"Main", "ShowSeconds", 10};
inline constexpr SettingKey kCameraSpeedSetting{"Main", "CameraSpeed", 1};
// In the order the dialog writes them, which is also the order of a new file.
inline constexpr std::array<SettingKey, 3> kSettingKeys{kShowFpsSetting, kShowSecondsSetting, kCameraSpeedSetting};
static_assert(kShowSecondsSetting.def > 0 && kCameraSpeedSetting.def > 0);

// Degrees of orbit per second at full speed for each step of CameraSpeed.
inline constexpr std::int32_t kOrbitRatePerSpeed = 4;

struct Settings {
    bool showFPS = false;
    std::int32_t showSeconds = 10;
    std::int32_t cameraSpeed = 1;
    std::int32_t orbitRate = 4;  // cameraSpeed * kOrbitRatePerSpeed
};

// The three settings as the show uses them. Without the file, or for absent or non-numeric
// keys, the defaults. Any positive value is used as read (the dialog's choices are not
// enforced here); zero or negative seconds or speed, and a speed whose orbit rate would not fit
// 32 bits, take the default instead, since they would freeze, reverse or wrap the tour.
Settings readSettings(ProfileStore& store, const std::string& path, bool fileExists);

}  // namespace velmora
