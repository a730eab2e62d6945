// SPDX-License-Identifier: MIT
#include "settings/get_ini.h"

namespace velmora {

namespace {

class Judge {
public:
    explicit Judge(const IniDefaults& d) : d_(d) {}

    bool inUserFolder(const std::string& path) const {
        return isInsideFolder(path, d_.userConfigFolder, d_.style);
    }

    bool inSystemFolder(const std::string& path) const {
        if (inUserFolder(path)) return false;
        for (const std::string& folder : d_.systemFolders)
            if (isInsideFolder(path, folder, d_.style)) return true;
        return false;
    }

    // Why a stored path cannot be used, or Nothing.
    IniLocation::PassedOver fault(const std::string& path) const {
        if (inSystemFolder(path)) return IniLocation::PassedOver::SystemFolder;
        // Saving would make the folder again wherever the value points; only our own may be made.
        const std::string folder = parentFolder(path, d_.style);
        if (!folder.empty() && !inUserFolder(path) && d_.folderExists && !d_.folderExists(folder))
            return IniLocation::PassedOver::MissingFolder;
        return IniLocation::PassedOver::Nothing;
    }

private:
    const IniDefaults& d_;
};

}  // namespace

IniLocation findIni(Registry& registry, const IniDefaults& defaults) {
    const Judge judge(defaults);
    IniLocation loc;
    auto tryStored = [&](const std::string& path) {
        if (path.empty()) return false;
        const IniLocation::PassedOver why = judge.fault(path);
        if (why == IniLocation::PassedOver::Nothing) {
            loc.path = path;
            loc.fromRegistry = true;
            return true;
        }
        loc.passedOverPath = path;
        loc.passedOver = why;
        return false;
    };

    // A machine-wide key decides even when its value is missing or empty, so an administrator's
    // key cannot be overridden per user; a value naming a place no user can save to is another
    // matter, and the user's own value takes its place.
    const bool machineKey = registry.keyExists(RegistryRoot::LocalMachine, kSettingsRegistryKey);
    bool machinePassedOver = false;
    if (machineKey) {
        if (tryStored(registry.readString(RegistryRoot::LocalMachine, kSettingsRegistryKey, kSettingsPathValue)))
            return loc;
        machinePassedOver = loc.passedOver != IniLocation::PassedOver::Nothing;
    }
    if ((!machineKey || machinePassedOver) && registry.keyExists(RegistryRoot::CurrentUser, kSettingsRegistryKey) &&
        tryStored(registry.readString(RegistryRoot::CurrentUser, kSettingsRegistryKey, kSettingsPathValue)))
        return loc;

    // In a normal install the program's folder is read-only for users, and a settings file
    // there could never be saved; the user's own configuration folder always can. Without a
    // known user folder the program's folder is still the one sensible place, unless it is the
    // system's.
    const std::string programPath = defaults.programFolder + std::string(kSettingsFileName);
    const bool noUserFolder = defaults.userConfigFolder.empty();
    if (!judge.inSystemFolder(programPath) && (defaults.programFolderWritable || noUserFolder)) {
        loc.path = programPath;
        // What takes the place of a passed-over value is this user's; the administrator's value
        // stays as it was.
        loc.store = loc.passedOver != IniLocation::PassedOver::Nothing ? IniLocation::Store::User
                                                                        : IniLocation::Store::MachineThenUser;
    } else if (!noUserFolder) {
        loc.path = defaults.userConfigFolder + std::string(kSettingsFileName);
        // A path inside one user's folder must not become every user's path.
        loc.store = IniLocation::Store::User;
    }
    return loc;
}

void rememberIni(Registry& registry, const IniLocation& location) {
    const auto write = [&](RegistryRoot root) {
        return registry.writeString(root, kSettingsRegistryKey, kSettingsPathValue, location.path);
    };
    switch (location.store) {
        case IniLocation::Store::MachineThenUser:
            if (!write(RegistryRoot::LocalMachine)) write(RegistryRoot::CurrentUser);
            break;
        case IniLocation::Store::User: write(RegistryRoot::CurrentUser); break;
        case IniLocation::Store::Nothing: break;
    }
}

std::string get_ini(Registry& registry, const IniDefaults& defaults) {
    const IniLocation loc = findIni(registry, defaults);
    // A stored path passed over is replaced only by a Save, which says so: a run that merely
    // reads leaves it, since a folder on a drive that is away may come back.
    if (loc.passedOver == IniLocation::PassedOver::Nothing) rememberIni(registry, loc);
    return loc.path;
}

std::string savedElsewhereNotice(const IniLocation& location) {
    if (location.fromRegistry || location.path.empty()) return {};
    switch (location.passedOver) {
        case IniLocation::PassedOver::SystemFolder:
            return "The settings were saved to " + location.path + ", since " + location.passedOverPath +
                   " is in a folder of the system.";
        case IniLocation::PassedOver::MissingFolder:
            return "The settings were saved to " + location.path + ", since the folder of " +
                   location.passedOverPath + " no longer exists.";
        case IniLocation::PassedOver::Nothing: break;
    }
    return {};
}

}  // namespace velmora
