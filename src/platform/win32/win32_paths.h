// SPDX-License-Identifier: MIT
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "settings/get_ini.h"

namespace velmora::win32 {

// Paths are UTF-8 here; the system is asked through its wide functions.

// The path as the wide file functions take it: an absolute path too long for the classic
// limit gets the "\\?\" form, so folders of any length the system allows can be used rather
// than cut short.
std::wstring fileApiPath(const std::string& path);

// Whether the path fits the longest path the wide functions accept (32767 characters).
bool withinPathLimit(const std::string& path);

// The running program's folder with its trailing backslash; ".\" if it cannot be found.
std::string programFolder();

// "%APPDATA%\velmora\" (the user's roaming application-data folder), or empty when the user
// has none.
std::string userConfigFolder();

// Whether this process may create files in the folder, found by creating a new file there that
// the system deletes on close; no name-making helper is trusted, since some report success on
// a folder they cannot write.
bool isFolderWritable(const std::string& folder);

// Whether a file (not a folder) is at the path.
bool fileExists(const std::string& path);

// Whether a folder is at the path.
bool folderExists(const std::string& folder);

// The system folder with its trailing backslash; nullopt when the system does not say, so
// that nothing is ever loaded by a relative name.
std::optional<std::string> systemFolder();

// The Windows folder, the system folders and the Program Files folders, each with its trailing
// backslash.
std::vector<std::string> systemFolders();

// Creates the folder and any missing parents; true when it exists afterwards.
bool makeFolders(const std::string& folder);

// A new, empty file with a name of its own in the folder (with its trailing separator), made
// exclusively so that no existing file is taken over; its path, or nullopt when the folder
// cannot be written.
std::optional<std::string> createUniqueFile(const std::string& folder, const std::string& prefix);

// The default settings locations for get_ini.
IniDefaults iniDefaults();

}  // namespace velmora::win32
