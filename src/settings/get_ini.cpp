// SPDX-License-Identifier: MIT
#include "settings/get_ini.h"

namespace velmora {

std::string get_ini(Registry& registry, const IniDefaults& defaults) {
    std::string path;
    // A machine-wide key decides even when its value is missing or empty, so an
    // administrator's key cannot be overridden per user.
    if (registry.keyExists(RegistryRoot::LocalMachine, kSettingsRegistryKey))
        path = registry.readString(RegistryRoot::LocalMachine, kSettingsRegistryKey, kSettingsPathValue);
    else if (registry.keyExists(RegistryRoot::CurrentUser, kSettingsRegistryKey))
        path = registry.readString(RegistryRoot::CurrentUser, kSettingsRegistryKey, kSettingsPathValue);
    if (!path.empty()) return path;

    // In a normal install the program's folder is read-only for users, and a settings file
    // there could never be saved; the user's own configuration folder always can.
    // Without a known user folder the program's folder is still the one sensible place; the
    // dialog then reports that it cannot save there.
    if (defaults.programFolderWritable || defaults.userConfigFolder.empty()) {
        path = defaults.programFolder + std::string(kSettingsFileName);
        if (!registry.writeString(RegistryRoot::LocalMachine, kSettingsRegistryKey, kSettingsPathValue, path))
            registry.writeString(RegistryRoot::CurrentUser, kSettingsRegistryKey, kSettingsPathValue, path);
    } else {
        path = defaults.userConfigFolder + std::string(kSettingsFileName);
        // A path inside one user's folder must not become every user's path.
        registry.writeString(RegistryRoot::CurrentUser, kSettingsRegistryKey, kSettingsPathValue, path);
    }
    return path;
}

}  // namespace velmora
