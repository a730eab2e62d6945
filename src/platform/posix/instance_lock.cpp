// SPDX-License-Identifier: MIT
#include "platform/posix/instance_lock.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velmora::posix {

namespace {

std::string describe(const std::string& what, const std::string& path, int err) {
    return what + " " + path + ": " + std::strerror(err);
}

}  // namespace

InstanceLock acquireInstanceLock(const std::string& name, std::string& error) {
    std::string dir;
    if (const char* rt = std::getenv("XDG_RUNTIME_DIR"); rt && *rt) {
        dir = rt;
    } else {
        // The user's own temporary folder where one is named (absolute paths only), as for any
        // other temporary file.
        const char* tmp = std::getenv("TMPDIR");
        dir = (tmp && tmp[0] == '/' ? std::string(tmp) : std::string("/tmp")) + "/velmora3d-" +
              std::to_string(::getuid());
    }

    if (::mkdir(dir.c_str(), 0700) == 0) {
        // mkdir applies the umask; the folder must be exactly private.
        ::chmod(dir.c_str(), 0700);
    } else if (errno != EEXIST) {
        error = describe("cannot make the lock folder", dir, errno) + "; running without the single-instance lock";
        return InstanceLock::Unavailable;
    }
    // Opened without following a link, then judged by what was opened, so the folder checked
    // is the folder used.
    const int dirFd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    struct stat st {};
    if (dirFd < 0 || ::fstat(dirFd, &st) != 0 || st.st_uid != ::geteuid() || (st.st_mode & 07777) != 0700) {
        const int err = errno;
        if (dirFd >= 0) ::close(dirFd);
        error = "the lock folder " + dir +
                (dirFd < 0 ? std::string(" cannot be opened as a folder (") + std::strerror(err) + ")"
                           : " is not a private folder of this user (owner and mode 0700)") +
                "; running without the single-instance lock";
        return InstanceLock::Unavailable;
    }

    std::string safe;
    for (char c : name) {
        const bool alnum = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        safe += alnum ? c : '_';
    }
    const std::string file = "velmora3d-" + safe + ".lock";
    const int fd = ::openat(dirFd, file.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0600);
    const int openErr = errno;
    ::close(dirFd);
    if (fd < 0) {
        error = describe("cannot open the lock file", dir + "/" + file, openErr) +
                "; running without the single-instance lock";
        return InstanceLock::Unavailable;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int err = errno;
        ::close(fd);
        if (err == EWOULDBLOCK) return InstanceLock::HeldElsewhere;
        error = describe("cannot lock", dir + "/" + file, err) + "; running without the single-instance lock";
        return InstanceLock::Unavailable;
    }
    return InstanceLock::Held;  // the descriptor stays open until the process ends
}

}  // namespace velmora::posix
