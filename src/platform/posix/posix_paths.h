// SPDX-License-Identifier: MIT
#pragma once
#include <string>
#include <vector>

#include "settings/get_ini.h"

namespace velmora::posix {

// The running program's folder with a trailing '/', from /proc/self/exe; "./" if unknown.
std::string programFolder();

// "$XDG_CONFIG_HOME/velmora/", else "$HOME/.config/velmora/" (the password database's home
// when HOME is unset), with a trailing '/'; empty when the user has no home at all. Relative
// values of the variables are ignored, as the XDG rules ask.
std::string userConfigFolder();

// Whether this user may create files in the folder, found by creating one.
bool isFolderWritable(const std::string& folder);

// Whether a folder (following links) is at the path.
bool folderExists(const std::string& folder);

// The folders of the system and of packages: /usr, /opt, /bin, /sbin, /etc and /lib*.
std::vector<std::string> systemFolders();

// Whether a regular file (following links) is at the path; folders do not count.
bool fileExists(const std::string& path);

// The default settings locations for get_ini.
IniDefaults iniDefaults();

}  // namespace velmora::posix
