// SPDX-License-Identifier: MIT
#include "platform/null/memory_registry.h"

namespace velmora {

// Sends each call to the slot of the root it names, where that slot's RegistryDocument does the
// lookup or the change. The three read methods count before they look, so a read that finds
// nothing counts too.
bool MemoryRegistry::keyExists(RegistryRoot root, std::string_view key) {
    Slot& s = slot(root);
    ++s.reads;
    return s.doc.hasKey(key);
}

std::string MemoryRegistry::readString(RegistryRoot root, std::string_view key, std::string_view name) {
    Slot& s = slot(root);
    ++s.reads;
    return s.doc.stringValue(key, name);
}

std::optional<std::int32_t> MemoryRegistry::readInt32(RegistryRoot root, std::string_view key,
                                                      std::string_view name) {
    Slot& s = slot(root);
    ++s.reads;
    return s.doc.int32Value(key, name);
}

bool MemoryRegistry::writeString(RegistryRoot root, std::string_view key, std::string_view name,
                                 std::string_view value) {
    Slot& s = slot(root);
    // A read-only root answers false before its document is touched.
    return s.writable && s.doc.setString(key, name, value);
}

}  // namespace velmora
