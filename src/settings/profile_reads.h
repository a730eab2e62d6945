// SPDX-License-Identifier: MIT
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/profile_store.h"

namespace velmora {

// Typed reads over readString, with IniDocument's integer rules.
std::int32_t readProfileInt(ProfileStore& store, const std::string& path, std::string_view section,
                            std::string_view key, std::int32_t def);
bool readProfileBool(ProfileStore& store, const std::string& path, std::string_view section,
                     std::string_view key, bool def);

}  // namespace velmora
