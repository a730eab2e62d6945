// SPDX-License-Identifier: MIT
#include "settings/settings_dialog_model.h"

#include <algorithm>
#include <vector>

#include "settings/ascii_text.h"
#include "settings/profile_reads.h"
#include "settings/settings_file.h"

namespace velmora {

// Translates between the settings file and the list positions a dialog shows. Loading reads each
// key through the store and turns it into an index or a tick; saving brings every index into
// range, turns it back into the file's text and hands all the keys to the store in one call. For
// Monitors, ClockFormat and Sky the position is itself the stored value, so these assertions tie
// each list's length to its key's upper bound. Adding an item or widening a range on one side only
// stops the build.
static_assert(kMonitorsItems.size() == static_cast<std::size_t>(kMonitorsSetting.hi + 1));
static_assert(kClockFormatItems.size() == static_cast<std::size_t>(kClockFormatSetting.hi + 1));
static_assert(kSkyItems.size() == static_cast<std::size_t>(kSkySetting.hi + 1));
// Item 0 is what loading shows for an unlisted cap and what saving uses for a bad index, so it has
// to be the default.
static_assert(kMaxFpsValues[0] == kMaxFpsSetting.def);
static_assert([] {
    for (std::int32_t v : kMaxFpsValues)
        if (!kMaxFpsSetting.allows(v)) return false;
    return true;
}(), "every frame cap the dialog offers lies in the setting's range");

namespace {

// Gives the first match, or -1 when none matches; callers raise that -1 to 0 with std::max.
template <std::size_t N>
int indexOfText(const std::array<std::string_view, N>& items, std::string_view text) {
    for (std::size_t i = 0; i < N; ++i)
        if (equalsIgnoreCase(items[i], text)) return static_cast<int>(i);
    return -1;
}

// N cannot be deduced from the argument, so callers name it. With N = 3, index 2 stays 2, while 3
// and -1 both become 0.
template <std::size_t N>
std::size_t clampIndex(int index) {
    return index >= 0 && static_cast<std::size_t>(index) < N ? static_cast<std::size_t>(index) : 0;
}

}  // namespace

SettingsDialogModel loadDialogModel(ProfileStore& store, const std::string& path, bool fileExists) {
    SettingsDialogModel m;
    // The member initialisers already describe the state without a file, so the store is not
    // touched.
    if (!fileExists) return m;
    m.showFPS = readProfileBool(store, path, kShowFpsSetting.section, kShowFpsSetting.key, kShowFpsSetting.def != 0);

    const std::string seconds = store.readString(path, kShowSecondsSetting.section, kShowSecondsSetting.key,
                                                 std::to_string(kShowSecondsSetting.def));
    m.showSecondsIndex = std::max(indexOfText(kShowSecondsItems, seconds), 0);

    const std::int32_t speed =
        readProfileInt(store, path, kCameraSpeedSetting.section, kCameraSpeedSetting.key, kCameraSpeedSetting.def);
    // Speed 3 becomes "3x", found at index 2, which saving turns back into 3. Speed 7 gives "7x",
    // no match, and so index 0.
    m.cameraSpeedIndex = std::max(indexOfText(kCameraSpeedItems, std::to_string(speed) + "x"), 0);

    const std::int32_t monitors =
        readProfileInt(store, path, kMonitorsSetting.section, kMonitorsSetting.key, kMonitorsSetting.def);
    m.monitorsIndex = static_cast<int>(clampIndex<kMonitorsItems.size()>(monitors));

    const std::int32_t maxFps = readProfileInt(store, path, kMaxFpsSetting.section, kMaxFpsSetting.key, kMaxFpsSetting.def);
    // The caps are not in numeric order and are not positions, so the value is searched for: 30 is
    // found at index 2. A cap such as 45 is allowed by the key's range but not listed; it shows
    // the first item, and a later save then writes 0.
    const auto fps = std::find(kMaxFpsValues.begin(), kMaxFpsValues.end(), maxFps);
    m.maxFpsIndex = fps == kMaxFpsValues.end() ? 0 : static_cast<int>(fps - kMaxFpsValues.begin());
    m.noFlash = readProfileBool(store, path, kNoFlashSetting.section, kNoFlashSetting.key, kNoFlashSetting.def != 0);
    const std::int32_t clock =
        readProfileInt(store, path, kClockFormatSetting.section, kClockFormatSetting.key, kClockFormatSetting.def);
    m.clockFormatIndex = static_cast<int>(clampIndex<kClockFormatItems.size()>(clock));
    m.burnInCare =
        readProfileBool(store, path, kBurnInCareSetting.section, kBurnInCareSetting.key, kBurnInCareSetting.def != 0);
    const std::int32_t sky = readProfileInt(store, path, kSkySetting.section, kSkySetting.key, kSkySetting.def);
    m.skyIndex = static_cast<int>(clampIndex<kSkyItems.size()>(sky));
    return m;
}

SaveResult saveDialogModel(ProfileStore& store, const std::string& path, const SettingsDialogModel& model) {
    // Clamping comes before anything else because seconds and maxFps subscript fixed arrays below,
    // where an index of -1 or one past the end would read outside them.
    const std::size_t seconds = clampIndex<kShowSecondsItems.size()>(model.showSecondsIndex);
    const std::size_t speed = clampIndex<kCameraSpeedItems.size()>(model.cameraSpeedIndex);
    const std::size_t monitors = clampIndex<kMonitorsItems.size()>(model.monitorsIndex);
    const std::size_t maxFps = clampIndex<kMaxFpsItems.size()>(model.maxFpsIndex);
    const std::size_t clock = clampIndex<kClockFormatItems.size()>(model.clockFormatIndex);
    const std::size_t sky = clampIndex<kSkyItems.size()>(model.skyIndex);
    // The keys hold string views while a ProfileWrite is built here from strings, hence the
    // copies.
    auto write = [](const SettingKey& k, std::string value) {
        return ProfileWrite{std::string(k.section), std::string(k.key), std::move(value)};
    };
    // Same order as kSettingKeys, which sets the order of keys in a new file; keep the two in
    // step. CameraSpeed is stored one above its position, so index 2 writes "3", while MaxFps goes
    // through its value table, so index 1 writes "60".
    const std::vector<ProfileWrite> writes{
        {std::string(kShowFpsSetting.section), std::string(kShowFpsSetting.key), model.showFPS ? "1" : "0"},
        {std::string(kShowSecondsSetting.section), std::string(kShowSecondsSetting.key),
         std::string(kShowSecondsItems[seconds])},
        {std::string(kCameraSpeedSetting.section), std::string(kCameraSpeedSetting.key), std::to_string(speed + 1)},
        {std::string(kMonitorsSetting.section), std::string(kMonitorsSetting.key), std::to_string(monitors)},
        write(kMaxFpsSetting, std::to_string(kMaxFpsValues[maxFps])),
        write(kNoFlashSetting, model.noFlash ? "1" : "0"),
        write(kClockFormatSetting, std::to_string(clock)),
        write(kBurnInCareSetting, model.burnInCare ? "1" : "0"),
        write(kSkySetting, std::to_string(sky)),
    };
    SaveResult r;
    // An empty path fails here without calling the store.
    r.ok = !path.empty() && store.writeStrings(path, writes);
    if (!r.ok) {
        static constexpr std::string_view kMessage = "Unable to write to %s";
        r.error = std::string(kMessage);
        // The path is spliced in as plain text rather than used in a format call, so a percent
        // sign in it stays as it is.
        r.error.replace(r.error.find("%s"), 2, path);
    }
    return r;
}

}  // namespace velmora
