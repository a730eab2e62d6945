// SPDX-License-Identifier: MIT
#pragma once
#include "platform/registry.h"

namespace velmora::win32 {

// The registry through the Win32 API: HKEY_LOCAL_MACHINE and HKEY_CURRENT_USER; names
// and strings are UTF-8 here and UTF-16 in the registry.
class Win32Registry final : public Registry {
public:
    bool keyExists(RegistryRoot root, std::string_view key) override;
    std::string readString(RegistryRoot root, std::string_view key, std::string_view name) override;
    std::optional<std::int32_t> readInt32(RegistryRoot root, std::string_view key, std::string_view name) override;
    bool writeString(RegistryRoot root, std::string_view key, std::string_view name,
                     std::string_view value) override;
};

}  // namespace velmora::win32
