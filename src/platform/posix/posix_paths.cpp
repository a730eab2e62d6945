// SPDX-License-Identifier: MIT
#include "platform/posix/posix_paths.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace velmora::posix {

namespace {

// Unset, empty and relative values all give an empty string. Trailing slashes go, so "/home/u//"
// becomes "/home/u", but "/" stays.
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
        // readlink adds no terminator and cuts silently, so a result that fills the buffer may be
        // incomplete and is read again with twice the room.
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
    // A root base would otherwise give "//velmora/"; cleared, it gives "/velmora/".
    if (base == "/") base.clear();
    return base + "/velmora/";
}

bool isFolderWritable(const std::string& folder) {
    if (folder.empty()) return false;
    // A nameless file that vanishes on close: what a Save will do, tried for real, where
    // access() only reads the mode bits and is fooled by read-only mounts and ACLs.
    int fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd >= 0) {
        ::close(fd);
        return true;
    }
    // File systems without nameless files say so; then a named one, removed at once.
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return false;
    std::string name = folder;
    if (name.back() != '/') name += '/';
    name += ".velmora-probe-XXXXXX";
    fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) return false;
    ::unlink(name.c_str());
    ::close(fd);
    return true;
}

bool folderExists(const std::string& folder) {
    struct stat st {};
    return !folder.empty() && ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::vector<std::string> systemFolders() {
    return {"/usr/", "/opt/", "/bin/", "/sbin/", "/etc/", "/lib/", "/lib32/", "/lib64/", "/libx32/"};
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
    d.style = PathStyle::Posix;
    d.systemFolders = systemFolders();
    d.folderExists = folderExists;
    return d;
}

}  // namespace velmora::posix
