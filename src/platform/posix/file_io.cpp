// SPDX-License-Identifier: MIT
#include "platform/posix/file_io.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

namespace velmora::posix {

namespace {

// Reads, creates and replaces files through POSIX calls, with Fd closing its descriptor on each
// way out unless release has given it up. readWholeFile takes bytes, mode, owner and identity from
// one open descriptor, so they describe the same file even if the path is replaced meanwhile.
// regularFileIdentity gets the same kind of identity by path. writeFileAtomically renames a
// temporary file over its path and would replace a link there, so a caller that wants to keep the
// link passes the path through resolveForWrite first.
class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    int release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }

private:
    int fd_;
};

FileIdentity identityOf(const struct stat& st) {
    FileIdentity id;
    id.device = st.st_dev;
    id.inode = st.st_ino;
    id.size = st.st_size;
    // Widened before multiplying, so the product cannot overflow a 32-bit time: 2 s and 5 ns give
    // 2000000005.
    id.modifiedNs = static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
    id.changedNs = static_cast<long long>(st.st_ctim.tv_sec) * 1000000000LL + st.st_ctim.tv_nsec;
    return id;
}

}  // namespace

std::optional<FileIdentity> regularFileIdentity(const std::string& path) {
    struct stat st {};
    // stat follows links, so a link to a regular file gives its target's identity.
    if (path.empty() || ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    return identityOf(st);
}

bool changedJustNow(const FileIdentity& identity) {
    timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    const long long nowNs = static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
    // A change 0.8 s ago counts, one exactly 1 s ago does not. A timestamp ahead of the clock
    // gives a negative age and counts.
    return nowNs - identity.changedNs < 1000000000LL || nowNs - identity.modifiedNs < 1000000000LL;
}

FileRead readWholeFile(const std::string& path) {
    FileRead r;
    if (path.empty()) return r;
    // O_NONBLOCK keeps the open from hanging on a pipe with no writer; the regular-file test below
    // then turns such a path away.
    Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (fd.get() < 0) {
        r.status = errno == ENOENT ? FileRead::Status::Missing : FileRead::Status::Error;
        return r;
    }
    // Each early return from here on reports Error, though bytes may already hold part of the
    // file.
    r.status = FileRead::Status::Error;
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) ||
        static_cast<unsigned long long>(st.st_size) > kMaxSettingsFileSize)
        return r;
    r.mode = st.st_mode & 07777;
    r.owner = st.st_uid;
    r.group = st.st_gid;
    r.identity = identityOf(st);
    r.bytes.reserve(static_cast<std::size_t>(st.st_size));
    std::byte buf[65536];
    for (;;) {
        const ssize_t n = ::read(fd.get(), buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return r;
        if (n == 0) break;
        // The file can grow after fstat, so the limit is held against what was really read.
        if (r.bytes.size() + static_cast<std::size_t>(n) > kMaxSettingsFileSize) return r;
        r.bytes.insert(r.bytes.end(), buf, buf + n);
    }
    r.status = FileRead::Status::Ok;
    return r;
}

std::string resolveForWrite(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    char resolved[PATH_MAX];
    if (::realpath(path.c_str(), resolved)) return resolved;
    // A link whose target does not exist cannot be resolved and comes back as it is.
    return path;
}

std::string parentFolder(const std::string& path) {
    // "a.ini" gives ".", "/a.ini" gives "/" and "/x/a.ini" gives "/x".
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

bool makeDirectories(const std::string& folder, mode_t mode) {
    if (folder.empty()) return false;
    struct stat st {};
    if (::stat(folder.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
    std::string parent = parentFolder(folder);
    // Missing parents are made first, with the same mode; "." and "/" end the recursion.
    if (parent != folder && parent != "." && parent != "/" && !makeDirectories(parent, mode)) return false;
    if (::mkdir(folder.c_str(), mode) == 0) {
        // mkdir applies the umask; the mode asked for is the one that matters (0700 keeps a
        // user's folder private whatever the umask says).
        ::chmod(folder.c_str(), mode);
        return true;
    }
    // Another process may have made the folder since the stat above. A trailing slash ends here
    // too: for "/x/y/" the parent step has already made "/x/y".
    return errno == EEXIST && ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::FILE* createTextFile(const std::string& path) {
    int flags = O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY;
    struct stat folder {};
    // Shared means sticky and writable by everyone, as /tmp usually is.
    const bool shared = ::stat(parentFolder(path).c_str(), &folder) == 0 && (folder.st_mode & S_ISVTX) &&
                        (folder.st_mode & S_IWOTH);
    bool refused = false;
    if (shared) {
        struct stat link {};
        const bool isLink = ::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode);
        // Anyone who could swap a trusted link for another is its owner or the folder's.
        refused = isLink && link.st_uid != ::geteuid() && link.st_uid != folder.st_uid;
        // Where no link was seen, the flag also fails the open if one appears between lstat and
        // open.
        if (!isLink || refused) flags |= O_NOFOLLOW;
    }
    const int fd = ::open(path.c_str(), flags, 0666);
    if (fd < 0) {
        // Kernels differ in what they say; the reason is the link.
        if (refused) errno = ELOOP;
        return nullptr;
    }
    std::FILE* f = ::fdopen(fd, "w");
    if (!f) {
        const int err = errno;
        ::close(fd);
        // close may overwrite errno, and the caller should see why fdopen failed.
        errno = err;
    }
    return f;
}

// Takes the umask from /proc because umask() can only tell it by setting it, which would affect
// other threads. 0666 under 022 gives 0644.
mode_t creationMode(mode_t wanted) {
    mode_t mask = 022;  // the usual one, where the kernel does not tell
    if (std::FILE* f = std::fopen("/proc/self/status", "re")) {
        char line[256];
        unsigned value = 0;
        while (std::fgets(line, sizeof line, f))
            if (std::sscanf(line, "Umask: %o", &value) == 1) {
                mask = static_cast<mode_t>(value & 0777);
                break;
            }
        std::fclose(f);
    }
    return wanted & ~mask;
}

bool writeFileAtomically(const std::string& path, const std::string& bytes, const FileAccess& access) {
    if (path.empty() || path.back() == '/') return false;
    const std::size_t slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    // In the target's own folder, since rename cannot cross file systems. mkstemp fills in the X's
    // in place, so temp then holds the real name.
    std::string temp = folder + "." + name + ".XXXXXX";
    Fd fd(::mkstemp(temp.data()));
    if (fd.get() < 0) return false;
    bool ok = true;
    if (access.owner) {
        struct stat st {};
        ok = ::fstat(fd.get(), &st) == 0;
        const auto [uid, gid] = *access.owner;
        // Only what differs is changed: a user may keep a file's group when it is one of theirs.
        if (ok && (st.st_uid != uid || st.st_gid != gid))
            ok = ::fchown(fd.get(), st.st_uid != uid ? uid : static_cast<uid_t>(-1),
                          st.st_gid != gid ? gid : static_cast<gid_t>(-1)) == 0;
    }
    // After the owner: changing it clears set-id bits the mode may carry.
    ok = ok && ::fchmod(fd.get(), access.mode) == 0;
    std::size_t done = 0;
    while (ok && done < bytes.size()) {
        const ssize_t n = ::write(fd.get(), bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        // Zero bytes written counts as failure, or the loop might never end.
        if (n <= 0) ok = false;
        else done += static_cast<std::size_t>(n);
    }
    // Flushed before the rename, so a crash cannot leave an empty file under the real name.
    ok = ok && (!access.synced || ::fsync(fd.get()) == 0);
    // Closed even after a failure, since the call stands before ok; release keeps the destructor
    // from closing it again.
    ok = ::close(fd.release()) == 0 && ok;
    // The rename swaps the file in one step: a reader opens either the old content or the complete
    // new one.
    ok = ok && ::rename(temp.c_str(), path.c_str()) == 0;
    if (!ok) ::unlink(temp.c_str());
    return ok;
}

}  // namespace velmora::posix
