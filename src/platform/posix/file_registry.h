// SPDX-License-Identifier: MIT
#pragma once
#include <optional>
#include <string>

#include "platform/posix/file_io.h"
#include "platform/registry.h"
#include "settings/registry_document.h"

namespace velmora::posix {

struct FileRegistryPaths {
    std::string localMachine;  // empty: the root has no file, reads find nothing, writes fail
    std::string currentUser;
};

// The registry on two plain files in RegistryDocument's text form, one per root. Each file is
// parsed once and kept; a call reads it again only when it has changed since (another
// process wrote it), so repeated lookups, such as the password check at every close attempt,
// cost a stat. Every write replaces the file atomically and keeps all other keys. An
// unreadable file, one with content but no readable key, or one beyond RegistryDocument's
// limits (reported on stderr) is never rewritten.
class FileRegistry final : public Registry {
public:
    explicit FileRegistry(FileRegistryPaths paths);
    // The standard files, or those named by VELMORA_REGISTRY_HKLM / VELMORA_REGISTRY_HKCU.
    FileRegistry();

    // HKEY_LOCAL_MACHINE: /etc/velmora/registry, which only the administrator may write.
    // HKEY_CURRENT_USER: the user's configuration folder's "registry".
    static FileRegistryPaths defaultPaths();

    bool keyExists(RegistryRoot root, std::string_view key) override;
    std::string readString(RegistryRoot root, std::string_view key, std::string_view name) override;
    std::optional<std::int32_t> readInt32(RegistryRoot root, std::string_view key, std::string_view name) override;
    bool writeString(RegistryRoot root, std::string_view key, std::string_view name,
                     std::string_view value) override;

    const std::string& path(RegistryRoot root) const {
        return root == RegistryRoot::LocalMachine ? paths_.localMachine : paths_.currentUser;
    }

private:
    struct Loaded {
        bool valid = false;
        FileIdentity identity;
        std::optional<RegistryDocument> doc;  // nullopt: no usable file
    };
    // The root's document as the file now holds it; nullptr without a usable file.
    const RegistryDocument* document(RegistryRoot root);

    FileRegistryPaths paths_;
    Loaded loaded_[2];
    FileIdentity reported_;  // the file last reported as refused
};

}  // namespace velmora::posix
