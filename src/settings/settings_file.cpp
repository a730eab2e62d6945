// SPDX-License-Identifier: MIT
#include "settings/settings_file.h"

#include "settings/profile_reads.h"

namespace velmora {

// Starts from the struct's defaults and lets each entry of kSettingKeys check and store its own
// number, so a new key needs only a table entry.
Settings readSettings(ProfileStore& store, const std::string& path, bool fileExists) {
    Settings s;
    if (!fileExists) return s;
    for (const SettingKey& k : kSettingKeys) {
        const std::int32_t v = readProfileInt(store, path, k.section, k.key, k.def);
        k.store(s, k.allows(v) ? v : k.def);
    }
    return s;
}

}  // namespace velmora
