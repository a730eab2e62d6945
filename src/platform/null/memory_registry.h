// SPDX-License-Identifier: MIT
#pragma once
#include <array>

#include "platform/registry.h"
#include "settings/registry_document.h"

namespace velmora {

// A registry held in memory, for tests and for running without a platform registry. Each
// root can be made read-only to play a user without the right to write it; reads per root
// are counted so a test can tell that a root was never consulted.
class MemoryRegistry final : public Registry {
public:
    bool keyExists(RegistryRoot root, std::string_view key) override;
    std::string readString(RegistryRoot root, std::string_view key, std::string_view name) override;
    std::optional<std::int32_t> readInt32(RegistryRoot root, std::string_view key, std::string_view name) override;
    bool writeString(RegistryRoot root, std::string_view key, std::string_view name,
                     std::string_view value) override;

    void setWritable(RegistryRoot root, bool writable) { slot(root).writable = writable; }
    // Direct access for setting up and inspecting a case; not counted as reads.
    RegistryDocument& document(RegistryRoot root) { return slot(root).doc; }
    int readCount(RegistryRoot root) const { return slots_[index(root)].reads; }

private:
    struct Slot {
        RegistryDocument doc;
        bool writable = true;
        int reads = 0;
    };
    static std::size_t index(RegistryRoot root) { return root == RegistryRoot::LocalMachine ? 0 : 1; }
    Slot& slot(RegistryRoot root) { return slots_[index(root)]; }

    std::array<Slot, 2> slots_;
};

}  // namespace velmora
