// SPDX-License-Identifier: MIT
#pragma once
#include <optional>

#include "platform/posix/file_io.h"
#include "settings/ini_document.h"
#include "platform/profile_store.h"

namespace velmora::posix {

// INI files on disk with IniDocument's rules. The file last read is kept and read again only
// when its identity (inode, size, times) has changed, so the reads of one start cost one read
// of the file and see one version of it. A write reads the
// whole file, applies every change to the copy and replaces the file atomically, so it changes
// all keys or none; it creates the file, and its folder when missing. A file that exists but
// cannot be read, or is marked read-only, is never replaced.
class FileProfileStore final : public ProfileStore {
public:
    std::string readString(const std::string& path, std::string_view section, std::string_view key,
                           std::string_view def) override;
    bool writeStrings(const std::string& path, std::span<const ProfileWrite> writes) override;

private:
    std::string keptPath_;
    FileIdentity keptIdentity_;
    std::optional<IniDocument> kept_;
};

}  // namespace velmora::posix
