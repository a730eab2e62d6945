// SPDX-License-Identifier: MIT
#include "settings/settings_file.h"

namespace velmora {

namespace {

std::int32_t readInRange(ProfileStore& store, const std::string& path, const SettingKey& k) {
    const std::int32_t v = readProfileInt(store, path, k.section, k.key, k.def);
    return k.allows(v) ? v : k.def;
}

bool readOnOff(ProfileStore& store, const std::string& path, const SettingKey& k) {
    return readProfileBool(store, path, k.section, k.key, k.def != 0);
}

}  // namespace

Settings readSettings(ProfileStore& store, const std::string& path, bool fileExists) {
    Settings s;
    if (!fileExists) return s;
    s.showFPS = readOnOff(store, path, kShowFpsSetting);
    s.showSeconds = readInRange(store, path, kShowSecondsSetting);
    s.cameraSpeed = readInRange(store, path, kCameraSpeedSetting);
    s.orbitRate = s.cameraSpeed * kOrbitRatePerSpeed;
    s.monitors = readInRange(store, path, kMonitorsSetting);
    s.maxFps = readInRange(store, path, kMaxFpsSetting);
    s.noFlash = readOnOff(store, path, kNoFlashSetting);
    s.clockFormat = static_cast<ClockFormat>(readInRange(store, path, kClockFormatSetting));
    s.burnInCare = readOnOff(store, path, kBurnInCareSetting);
    return s;
}

}  // namespace velmora
