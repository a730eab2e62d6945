// SPDX-License-Identifier: MIT
#pragma once
#include <string>
#include <string_view>

#include "settings/registry.h"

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
};

// The settings file's full path: the "INIFile" value of the settings key under
// HKEY_LOCAL_MACHINE, or, only when that key does not open, under HKEY_CURRENT_USER. A path
// found there is used as it stands. Without one, the default path is stored back for next
// time and returned. Neither creates nor checks the file.
std::string get_ini(Registry& registry, const IniDefaults& defaults);

}  // namespace velmora
