// SPDX-License-Identifier: MIT
#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "settings/path_text.h"
#include "platform/registry.h"

namespace velmora {

inline constexpr std::string_view kSettingsRegistryKey = "SOFTWARE\\velmora\\Zuruzod";
inline constexpr std::string_view kSettingsPathValue = "INIFile";
inline constexpr std::string_view kSettingsFileName = "Zuruzod.ini";

// Where the settings file goes when the registry names none. The platform layer fills it.
struct IniDefaults {
    std::string programFolder;     // the program file's folder, with its trailing separator
    std::string userConfigFolder;  // the per-user configuration folder, with its trailing separator;
                                   // empty when the user has none
    bool programFolderWritable = false;
    PathStyle style = PathStyle::Posix;
    // Folders of the system and of packages (such as /usr or C:\Windows). A settings file there
    // would be every user's and no user's to save, so none is ever used or stored; the user's
    // own folder is exempt even when it lies inside one.
    std::vector<std::string> systemFolders;
    // Whether a folder exists; null counts every folder as existing.
    std::function<bool(const std::string& folder)> folderExists;
};

// Where the settings are, as the lookup found them.
struct IniLocation {
    enum class Store { Nothing, MachineThenUser, User };
    enum class PassedOver { Nothing, SystemFolder, MissingFolder };

    std::string path;        // empty only when no folder at all may hold the file
    bool fromRegistry = false;
    Store store = Store::Nothing;  // where rememberIni keeps the path for next time
    // A stored path that was not used, and why.
    std::string passedOverPath;
    PassedOver passedOver = PassedOver::Nothing;
};

// Finds the settings file without writing anything. The "INIFile" value of the settings key
// under HKEY_LOCAL_MACHINE is used; only when that key does not open, or its value names a
// system folder or a folder that no longer exists, the value under HKEY_CURRENT_USER is looked
// at the same way. A missing folder inside the user's configuration folder still counts, since
// Save makes that one. Without a usable value, the default: the program's folder when it is
// writable and not the system's (or when the user has no folder of their own), else the user's
// configuration folder.
IniLocation findIni(Registry& registry, const IniDefaults& defaults);

// Stores a default path found by findIni where it says: machine-wide when allowed, else for the
// user; a path in one user's folder, or one that takes the place of a passed-over value, only
// for the user. A path read from the registry is not stored again.
void rememberIni(Registry& registry, const IniLocation& location);

// The settings file's full path: findIni, then rememberIni unless a stored path was passed
// over. Neither creates nor checks the file.
std::string get_ini(Registry& registry, const IniDefaults& defaults);

// What Save tells the user when it saved somewhere other than a stored path, or empty.
std::string savedElsewhereNotice(const IniLocation& location);

}  // namespace velmora
