// SPDX-License-Identifier: MIT
#include "platform/null/null_system.h"

#include "settings/get_ini.h"
#include "settings/screen_saver_password.h"
#include "settings/settings_file.h"

namespace velmora {

namespace {

// The settings file where a program in a folder of its own, with no user folder, keeps it.
constexpr const char* kProgramFolder = "/null/";

// Lets get_ini choose the path from the registry and these defaults; the fields not set here stay
// as IniDefaults makes them.
std::string iniPath(Registry& registry) {
    IniDefaults defaults;
    defaults.programFolder = kProgramFolder;
    defaults.programFolderWritable = true;
    return get_ini(registry, defaults);
}

}  // namespace

std::unique_ptr<SaverWindow> NullSystem::createWindow(int width, int height, const std::string& title,
                                                      std::string& error) {
    std::unique_ptr<OffscreenTarget> target;
    // A factory that yields nothing fails the window, with the factory's error text. Without a
    // factory the target stays null and the window is still made.
    if (offscreen && !(target = offscreen(width, height, error))) return nullptr;
    lastTitle = title;
    auto win = std::make_unique<NullWindow>(width, height, std::move(target));
    if (windowMade) windowMade(*win);
    return win;
}

std::unique_ptr<OffscreenTarget> NullSystem::createOffscreen(int width, int height, std::string& error) {
    if (!offscreen) return SaverSystem::createOffscreen(width, height, error);
    return offscreen(width, height, error);
}

// A lock granted here is not recorded, so asking twice for a free name succeeds twice.
bool NullSystem::createInstanceLock(const std::string& name) { return locksHeldElsewhere.count(name) == 0; }

bool NullSystem::passwordRequired() { return screenSaveUsePassword(registry); }

Settings NullSystem::readSettings() {
    // Worked out on each call, so a test can change the registry between two reads.
    const std::string path = iniPath(registry);
    return velmora::readSettings(profiles, path, profiles.exists(path));
}

bool NullSystem::runSettingsDialog(std::int64_t ownerWindow, std::string& error) {
    // Recorded before the outcome is decided: a dialog that fails to show is listed as well.
    dialogsShown.push_back(ownerWindow);
    if (!dialogShows) error = "no settings dialog";
    return dialogShows;
}

}  // namespace velmora
