// SPDX-License-Identifier: MIT
#include "platform/posix/posix_paths.h"

#include <cstdlib>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace velmora::posix {

namespace {

std::string absoluteEnv(const char* name) {
    const char* v = std::getenv(name);
    if (!v || v[0] != '/') return {};
    std::string s(v);
    while (s.size() > 1 && s.back() == '/') s.pop_back();
    return s;
}

}  // namespace

std::string programFolder() {
    std::vector<char> buf(4096);
    for (;;) {
        const ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size());
        if (n < 0) return "./";
        if (static_cast<std::size_t>(n) < buf.size()) {
            const std::string exe(buf.data(), static_cast<std::size_t>(n));
            const std::size_t slash = exe.find_last_of('/');
            return slash == std::string::npos ? "./" : exe.substr(0, slash + 1);
        }
        buf.resize(buf.size() * 2);  // the link was cut short; try a bigger buffer
    }
}

std::string userConfigFolder() {
    std::string base = absoluteEnv("XDG_CONFIG_HOME");
    if (base.empty()) {
        std::string home = absoluteEnv("HOME");
        if (home.empty()) {
            if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir && pw->pw_dir[0] == '/') home = pw->pw_dir;
            while (home.size() > 1 && home.back() == '/') home.pop_back();
        }
        if (home.empty()) return {};
        base = (home == "/" ? std::string() : home) + "/.config";
    }
    if (base == "/") base.clear();
    return base + "/velmora/";
}

bool isFolderWritable(const std::string& folder) {
    return !folder.empty() && ::access(folder.c_str(), W_OK) == 0;
}

bool fileExists(const std::string& path) {
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

IniDefaults iniDefaults() {
    IniDefaults d;
    d.programFolder = programFolder();
    d.userConfigFolder = userConfigFolder();
    d.programFolderWritable = isFolderWritable(d.programFolder);
    return d;
}

}  // namespace velmora::posix
