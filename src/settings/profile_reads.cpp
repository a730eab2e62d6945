// SPDX-License-Identifier: MIT
#include "settings/profile_reads.h"

#include "settings/ini_document.h"

namespace velmora {

std::int32_t readProfileInt(ProfileStore& store, const std::string& path, std::string_view section,
                            std::string_view key, std::int32_t def) {
    // An empty default tells "absent" from any text; either way a non-number gives def.
    return parseProfileInt(store.readString(path, section, key, "")).value_or(def);
}

bool readProfileBool(ProfileStore& store, const std::string& path, std::string_view section,
                     std::string_view key, bool def) {
    return readProfileInt(store, path, section, key, def ? 1 : 0) != 0;
}

}  // namespace velmora
