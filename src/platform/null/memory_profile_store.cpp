// SPDX-License-Identifier: MIT
#include "platform/null/memory_profile_store.h"

#include "settings/ini_document.h"

namespace velmora {

// Keeps each file as INI text and parses it afresh for each read or write, so file() shows exactly
// what was set or last serialized.
std::string MemoryProfileStore::readString(const std::string& path, std::string_view section,
                                           std::string_view key, std::string_view def) {
    const auto it = files_.find(path);
    if (it == files_.end()) return std::string(def);
    return IniDocument::parse(std::string_view(it->second)).getString(section, key, def);
}

bool MemoryProfileStore::writeStrings(const std::string& path, std::span<const ProfileWrite> writes) {
    ++writeCalls_;
    // Refused calls have been counted by now, too.
    if (!writable_ || path.empty()) return false;
    const auto it = files_.find(path);
    IniDocument doc = it == files_.end() ? IniDocument{} : IniDocument::parse(std::string_view(it->second));
    for (const ProfileWrite& w : writes)
        if (!doc.setString(w.section, w.key, w.value)) return false;
    // Reached only when each value was accepted: one refusal leaves the stored text untouched. A
    // path not seen before gets its file here.
    files_[path] = doc.serialize();
    return true;
}

std::optional<std::string> MemoryProfileStore::file(const std::string& path) const {
    const auto it = files_.find(path);
    if (it == files_.end()) return std::nullopt;
    return it->second;
}

}  // namespace velmora
