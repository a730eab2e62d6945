// SPDX-License-Identifier: MIT
#pragma once
#include <optional>
#include <string>

#include "settings/get_ini.h"

namespace velmora::win32 {

// Paths are UTF-8 here; the system is asked through its wide functions.

// The running program's folder with its trailing backslash; ".\" if it cannot be found.
std::string programFolder();

// "%APPDATA%\velmora\" (the user's roaming application-data folder), or empty when the user
// has none.
std::string userConfigFolder();

// Whether this process may create files in the folder, tried for real, since neither the
// read-only attribute nor a look at the access rights tells reliably.
bool isFolderWritable(const std::string& folder);

// Whether a file (not a folder) is at the path.
bool fileExists(const std::string& path);

// The system folder with its trailing backslash; nullopt when the system does not say or the
// path does not fit 260 characters, so that nothing is ever loaded by a relative name.
std::optional<std::string> systemFolder();

// Creates the folder and any missing parents; true when it exists afterwards.
bool makeFolders(const std::string& folder);

// The default settings locations for get_ini.
IniDefaults iniDefaults();

}  // namespace velmora::win32
