// SPDX-License-Identifier: MIT
#include "settings/settings_file.h"

#include <limits>

namespace velmora {

Settings readSettings(ProfileStore& store, const std::string& path, bool fileExists) {
    Settings s;
    if (!fileExists) return s;
    s.showFPS = readProfileBool(store, path, kShowFpsSetting.section, kShowFpsSetting.key, kShowFpsSetting.def != 0);

    const std::int32_t seconds =
        readProfileInt(store, path, kShowSecondsSetting.section, kShowSecondsSetting.key, kShowSecondsSetting.def);
    s.showSeconds = seconds > 0 ? seconds : kShowSecondsSetting.def;

    const std::int32_t speed =
        readProfileInt(store, path, kCameraSpeedSetting.section, kCameraSpeedSetting.key, kCameraSpeedSetting.def);
    constexpr std::int32_t kMaxSpeed = std::numeric_limits<std::int32_t>::max() / kOrbitRatePerSpeed;
    s.cameraSpeed = speed > 0 && speed <= kMaxSpeed ? speed : kCameraSpeedSetting.def;
    s.orbitRate = s.cameraSpeed * kOrbitRatePerSpeed;

    const std::int32_t monitors =
        readProfileInt(store, path, kMonitorsSetting.section, kMonitorsSetting.key, kMonitorsSetting.def);
    s.monitors = monitors >= 0 && monitors < kMonitorsChoices ? monitors : kMonitorsSetting.def;
    return s;
}

}  // namespace velmora
