// SPDX-License-Identifier: MIT
#pragma once
#include "platform/profile_store.h"

namespace velmora::win32 {

// INI files through the system's profile functions. Writes go to a copy in the same folder that
// then replaces the original in one rename, so a failure part-way leaves the file as it was.
// Paths beyond the profile functions' 260 characters are read and edited by the same rules
// (IniDocument) through the long-path file functions.
class Win32ProfileStore final : public ProfileStore {
public:
    std::string readString(const std::string& path, std::string_view section, std::string_view key,
                           std::string_view def) override;
    bool writeStrings(const std::string& path, std::span<const ProfileWrite> writes) override;
};

}  // namespace velmora::win32
