#pragma once
#include <string>

#include "settings/registry.h"
#include "settings/registry_document.h"

namespace velmora::posix {

struct FileRegistryPaths {
    std::string localMachine;  // empty: the root has no file, reads find nothing, writes fail
    std::string currentUser;
};

// The registry on two plain files in RegistryDocument's text form, one per root. Every call
// reads the file afresh, so changes by other processes are seen; every write replaces the file
// atomically and keeps all other keys. An unreadable file, or one with content but no readable
// key, is never rewritten.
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
    RegistryDocument load(RegistryRoot root) const;

    FileRegistryPaths paths_;
};

}  // namespace velmora::posix
