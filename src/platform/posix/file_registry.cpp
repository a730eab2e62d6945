// SPDX-License-Identifier: MIT
#include "platform/posix/file_registry.h"

#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <unistd.h>

#include "platform/posix/posix_paths.h"

namespace velmora::posix {

namespace {

// Whether the bytes hold anything besides a byte-order mark, blank lines and comments.
bool hasContent(const std::vector<std::byte>& bytes) {
    std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    while (!text.empty()) {
        const std::size_t nl = text.find('\n');
        const std::string_view line = text.substr(0, nl);
        text.remove_prefix(nl == std::string_view::npos ? text.size() : nl + 1);
        const std::size_t first = line.find_first_not_of(" \t\r");
        if (first != std::string_view::npos && line[first] != ';' && line[first] != '#') return true;
    }
    return false;
}

void reportRefused(const std::string& path, const std::string& why) {
    std::fprintf(stderr, "velmora3d: registry file %s ignored: %s\n", path.c_str(), why.c_str());
}

}  // namespace

FileRegistry::FileRegistry(FileRegistryPaths paths) : paths_(std::move(paths)) {}

FileRegistry::FileRegistry() : FileRegistry(defaultPaths()) {}

FileRegistryPaths FileRegistry::defaultPaths() {
    FileRegistryPaths p;
    const char* hklm = std::getenv("VELMORA_REGISTRY_HKLM");
    const char* hkcu = std::getenv("VELMORA_REGISTRY_HKCU");
    p.localMachine = hklm && *hklm ? hklm : "/etc/velmora/registry";
    if (hkcu && *hkcu) {
        p.currentUser = hkcu;
    } else {
        const std::string folder = userConfigFolder();
        if (!folder.empty()) p.currentUser = folder + "registry";
    }
    return p;
}

const RegistryDocument* FileRegistry::document(RegistryRoot root) {
    Loaded& slot = loaded_[root == RegistryRoot::LocalMachine ? 0 : 1];
    const std::optional<FileIdentity> now = regularFileIdentity(path(root));
    if (!now) {
        // A root without a file has no keys at all, not even an empty root key.
        slot = {};
        return nullptr;
    }
    if (slot.valid && slot.identity == *now) return slot.doc ? &*slot.doc : nullptr;

    slot = {};
    const FileRead r = readWholeFile(path(root));
    if (r.status != FileRead::Status::Ok) return nullptr;
    std::string error;
    RegistryDocument doc = RegistryDocument::parse(r.bytes, &error);
    slot.valid = !changedJustNow(r.identity);
    slot.identity = r.identity;
    // Reported once per version of the file, not at every lookup.
    if (!error.empty() && !(reported_ == r.identity))
        reportRefused(path(root), error), reported_ = r.identity;
    else
        slot.doc = std::move(doc);
    return slot.doc ? &*slot.doc : nullptr;
}

bool FileRegistry::keyExists(RegistryRoot root, std::string_view key) {
    const RegistryDocument* doc = document(root);
    return doc && doc->hasKey(key);
}

std::string FileRegistry::readString(RegistryRoot root, std::string_view key, std::string_view name) {
    const RegistryDocument* doc = document(root);
    return doc ? doc->stringValue(key, name) : std::string();
}

std::optional<std::int32_t> FileRegistry::readInt32(RegistryRoot root, std::string_view key, std::string_view name) {
    const RegistryDocument* doc = document(root);
    return doc ? doc->int32Value(key, name) : std::nullopt;
}

bool FileRegistry::writeString(RegistryRoot root, std::string_view key, std::string_view name,
                               std::string_view value) {
    if (path(root).empty()) return false;
    const std::string target = resolveForWrite(path(root));
    const FileRead current = readWholeFile(target);
    if (current.status == FileRead::Status::Error) return false;
    // A file marked read-only stays so, even though its folder would let us replace it.
    if (current.status == FileRead::Status::Ok && ::access(target.c_str(), W_OK) != 0) return false;

    RegistryDocument doc;
    if (current.status == FileRead::Status::Ok) {
        std::string error;
        doc = RegistryDocument::parse(current.bytes, &error);
        if (!error.empty()) return false;
    }
    // Text without a single readable key is not a registry (binary junk, another program's
    // file, a header cut short): replacing it would destroy whatever it is.
    if (current.status == FileRead::Status::Ok && doc.empty() && hasContent(current.bytes)) return false;
    const RegistryValue* old = doc.findValue(key, name);
    if (old && old->type == RegistryValue::Type::String && old->text == value) return true;
    if (!doc.setString(key, name, value)) return false;

    // The user's registry is private; the machine's is readable by everyone, like /etc.
    const bool user = root == RegistryRoot::CurrentUser;
    const mode_t folderMode = user ? 0700 : 0755;
    const FileAccess access =
        current.status == FileRead::Status::Ok ? keptAccess(current) : FileAccess{mode_t(user ? 0600 : 0644), {}};
    if (!makeDirectories(parentFolder(target), folderMode)) return false;
    // The next read sees the new file by its identity; the copy kept so far is stale.
    loaded_[user ? 1 : 0].valid = false;
    return writeFileAtomically(target, doc.serialize(), access);
}

}  // namespace velmora::posix
