// SPDX-License-Identifier: MIT
#pragma once
#include <array>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "platform/profile_store.h"
#include "settings/settings.h"

namespace velmora {

// One key of the settings file and the values it may take. The same range bounds the flag
// that overrides it and the dialog's choices; a value outside it reads as the default. `store`
// puts a value within the range into the settings.
struct SettingKey {
    std::string_view section;
    std::string_view key;
    std::int32_t def;
    std::int32_t lo, hi;
    void (*store)(Settings&, std::int32_t);
    constexpr bool allows(std::int64_t v) const { return v >= lo && v <= hi; }
};

inline constexpr std::int32_t kAnyInt32Lo = std::numeric_limits<std::int32_t>::min();
inline constexpr std::int32_t kAnyInt32Hi = std::numeric_limits<std::int32_t>::max();

// Seconds and speed are positive, since zero or less would freeze or reverse the tour, and a
// speed stays small enough that its orbit rate fits 32 bits. On/off keys are on for any
// non-zero number.
inline constexpr SettingKey kShowFpsSetting{"Misc", "ShowFPS", 0, kAnyInt32Lo, kAnyInt32Hi,
                                            [](Settings& s, std::int32_t v) { s.showFPS = v != 0; }};
inline constexpr SettingKey kShowSecondsSetting{"Main", "ShowSeconds", 10, 1, kAnyInt32Hi,
                                                [](Settings& s, std::int32_t v) { s.showSeconds = v; }};
inline constexpr SettingKey kCameraSpeedSetting{"Main", "CameraSpeed", 1, 1, kAnyInt32Hi / kOrbitRatePerSpeed,
                                                [](Settings& s, std::int32_t v) {
                                                    s.cameraSpeed = v;
                                                    s.orbitRate = v * kOrbitRatePerSpeed;
                                                }};
// 0 each, 1 primary, 2 span.
inline constexpr SettingKey kMonitorsSetting{"Main", "Monitors", 0, 0, 2,
                                             [](Settings& s, std::int32_t v) { s.monitors = v; }};
// 0: the display's rate.
inline constexpr SettingKey kMaxFpsSetting{"Main", "MaxFps", 0, 0, 1000,
                                           [](Settings& s, std::int32_t v) { s.maxFps = v; }};
inline constexpr SettingKey kNoFlashSetting{"Main", "NoFlash", 0, kAnyInt32Lo, kAnyInt32Hi,
                                            [](Settings& s, std::int32_t v) { s.noFlash = v != 0; }};
// ClockFormat's values.
inline constexpr SettingKey kClockFormatSetting{"Main", "ClockFormat", 0, 0, 2, [](Settings& s, std::int32_t v) {
                                                    s.clockFormat = static_cast<ClockFormat>(v);
                                                }};
inline constexpr SettingKey kBurnInCareSetting{"Main", "BurnInCare", 0, kAnyInt32Lo, kAnyInt32Hi,
                                               [](Settings& s, std::int32_t v) { s.burnInCare = v != 0; }};
// SkyMode's values.
inline constexpr SettingKey kSkySetting{"Main", "Sky", 0, 0, 1,
                                        [](Settings& s, std::int32_t v) { s.sky = static_cast<SkyMode>(v); }};
// In the order the dialog writes them, which is also the order of a new file.
inline constexpr std::array<SettingKey, 9> kSettingKeys{kShowFpsSetting,     kShowSecondsSetting, kCameraSpeedSetting,
                                                        kMonitorsSetting,    kMaxFpsSetting,      kNoFlashSetting,
                                                        kClockFormatSetting, kBurnInCareSetting,  kSkySetting};
static_assert([] {
    for (const SettingKey& k : kSettingKeys)
        if (!k.allows(k.def)) return false;
    return true;
}(), "every default lies in its range");

// The settings as the show uses them. Without the file, or for absent or non-numeric keys, the
// defaults. A value within its key's range is used as read (the dialog's choices are not
// enforced here); one outside takes the default.
Settings readSettings(ProfileStore& store, const std::string& path, bool fileExists);

}  // namespace velmora
