// SPDX-License-Identifier: MIT
#pragma once
#include <cstddef>
#include <cstdio>
#include <optional>
#include <string>
#include <utility>
#include <sys/types.h>
#include <vector>

namespace velmora::posix {

// What tells one version of a file from another without reading it: a file replaced or
// written since differs in at least one of these.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    long long modifiedNs = 0;
    long long changedNs = 0;
    bool operator==(const FileIdentity&) const = default;
};

struct FileRead {
    enum class Status { Ok, Missing, Error };
    Status status = Status::Missing;
    std::vector<std::byte> bytes;
    mode_t mode = 0;  // permission bits of the file read
    uid_t owner = 0;
    gid_t group = 0;
    FileIdentity identity;
};

// Owner and permission bits a replacement must carry.
struct FileAccess {
    mode_t mode = 0644;
    std::optional<std::pair<uid_t, gid_t>> owner;  // nullopt: whoever creates it
    // On the disk before the rename, so a crash cannot leave an empty file under the name. Off
    // for files that are cheap to make again and written many a second (recorded frames).
    bool synced = true;
};

// What replacing the file that was read must keep: its mode and its owner, so that a save
// by another user (the superuser, say) never takes the file away from the one it belongs to.
inline FileAccess keptAccess(const FileRead& r) { return {r.mode, std::pair{r.owner, r.group}}; }

// Files larger than this are refused rather than read: settings files are tiny, and a huge
// one is damage we should neither load nor rewrite.
inline constexpr std::size_t kMaxSettingsFileSize = 16u << 20;

// The whole of a regular file. Missing only when nothing is at the path; anything there that
// cannot be read (a folder, no permission, too large) is an Error, so callers never overwrite it.
FileRead readWholeFile(const std::string& path);

// The identity of the regular file at the path (links followed); nullopt when there is none.
std::optional<FileIdentity> regularFileIdentity(const std::string& path);

// Whether the file changed within the last second. File times advance in clock ticks, so a
// second write in the same tick can keep size and times: a copy read from such a file must
// not be trusted later on its identity alone.
bool changedJustNow(const FileIdentity& identity);

// The path a write should replace: a symbolic link's target, so the link survives.
std::string resolveForWrite(const std::string& path);

// Creates the folder and missing parents; folders created get the mode. True when the folder
// exists afterwards.
bool makeDirectories(const std::string& folder, mode_t mode);

// The folder part of a path ("." for a bare name).
std::string parentFolder(const std::string& path);

// Opens a text file for writing, created or emptied. A link at the path is not followed in a
// sticky folder that everyone may write to (a shared temporary folder) unless its owner is us
// or the folder's, as the kernel's protected_symlinks does: another user could have planted it
// to make us overwrite one of our files. nullptr with errno set (ELOOP for such a link).
std::FILE* createTextFile(const std::string& path);

// The mode a file created with the wanted bits gets under the process's umask, read without
// changing it (setting it, even briefly, would race other threads creating files).
mode_t creationMode(mode_t wanted);

// Writes the bytes to a temporary file in the same folder and renames it over the path, so
// readers see the old file or the new one, never a mix, and a failure leaves the old one. The
// new file gets the owner and mode asked for; when the owner cannot be given (only the
// superuser may give a file away), nothing is written and the result is false.
bool writeFileAtomically(const std::string& path, const std::string& bytes, const FileAccess& access);

}  // namespace velmora::posix
