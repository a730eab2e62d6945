// SPDX-License-Identifier: MIT
#include "platform/posix/file_profile_store.h"

#include <unistd.h>

#include "platform/posix/file_io.h"

namespace velmora::posix {

// Keeps one parsed INI file in memory for reads and replaces files whole for writes. Reads share
// that single copy, so alternating between two paths parses again at each switch. A write starts
// from the disk rather than from the copy, and drops the copy before it replaces the file.
std::string FileProfileStore::readString(const std::string& path, std::string_view section, std::string_view key,
                                         std::string_view def) {
    const std::optional<FileIdentity> now = regularFileIdentity(path);
    if (!now) return std::string(def);
    if (!kept_ || keptPath_ != path || keptIdentity_ != *now) {
        kept_.reset();
        FileRead r = readWholeFile(path);
        if (r.status != FileRead::Status::Ok) return std::string(def);
        kept_ = IniDocument::parse(r.bytes);
        keptPath_ = path;
        // Taken from the read, not from now: the file may have been replaced between the two
        // calls.
        keptIdentity_ = r.identity;
    }
    return kept_->getString(section, key, def);
}

bool FileProfileStore::writeStrings(const std::string& path, std::span<const ProfileWrite> writes) {
    if (path.empty()) return false;
    const std::string target = resolveForWrite(path);
    const FileRead current = readWholeFile(target);
    if (current.status == FileRead::Status::Error) return false;
    // Replacing by rename needs permission on the folder only, so a read-only file has to be
    // refused here.
    if (current.status == FileRead::Status::Ok && ::access(target.c_str(), W_OK) != 0) return false;

    IniDocument doc;
    if (current.status == FileRead::Status::Ok) doc = IniDocument::parse(current.bytes);
    for (const ProfileWrite& w : writes)
        if (!doc.setString(w.section, w.key, w.value)) return false;

    kept_.reset();
    // The default settings path lies in a per-user folder that may not exist yet.
    if (!makeDirectories(parentFolder(target), 0700)) return false;
    return writeFileAtomically(target, doc.serialize(),
                               current.status == FileRead::Status::Ok ? keptAccess(current) : FileAccess{});
}

}  // namespace velmora::posix
