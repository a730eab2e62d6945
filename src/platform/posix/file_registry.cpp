#include "platform/posix/file_registry.h"

#include <cstdlib>
#include <string_view>
#include <unistd.h>

#include "platform/posix/file_io.h"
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

RegistryDocument FileRegistry::load(RegistryRoot root) const {
    const FileRead r = readWholeFile(path(root));
    if (r.status != FileRead::Status::Ok) return {};
    return RegistryDocument::parse(r.bytes);
}

bool FileRegistry::keyExists(RegistryRoot root, std::string_view key) {
    // A root without a file has no keys at all, not even an empty root key.
    const FileRead r = readWholeFile(path(root));
    if (r.status != FileRead::Status::Ok) return false;
    return RegistryDocument::parse(r.bytes).hasKey(key);
}

std::string FileRegistry::readString(RegistryRoot root, std::string_view key, std::string_view name) {
    return load(root).stringValue(key, name);
}

std::optional<std::int32_t> FileRegistry::readInt32(RegistryRoot root, std::string_view key, std::string_view name) {
    return load(root).int32Value(key, name);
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
    if (current.status == FileRead::Status::Ok) doc = RegistryDocument::parse(current.bytes);
    // Text without a single readable key is not a registry (binary junk, another program's
    // file, a header cut short): replacing it would destroy whatever it is.
    if (current.status == FileRead::Status::Ok && doc.empty() && hasContent(current.bytes)) return false;
    const RegistryValue* old = doc.findValue(key, name);
    if (old && old->type == RegistryValue::Type::String && old->text == value) return true;
    if (!doc.setString(key, name, value)) return false;

    // The user's registry is private; the machine's is readable by everyone, like /etc.
    const bool user = root == RegistryRoot::CurrentUser;
    const mode_t folderMode = user ? 0700 : 0755;
    const mode_t fileMode = current.status == FileRead::Status::Ok ? current.mode : (user ? 0600 : 0644);
    if (!makeDirectories(parentFolder(target), folderMode)) return false;
    return writeFileAtomically(target, doc.serialize(), fileMode);
}

}  // namespace velmora::posix
