// SPDX-License-Identifier: MIT
#pragma once
#include <span>
#include <string>
#include <string_view>

namespace velmora {

struct ProfileWrite {
    std::string section;
    std::string key;
    std::string value;
};

// INI files addressed by path, with the profile functions' reading rules (see IniDocument).
// On Windows the profile functions fill it; elsewhere a store over IniDocument does.
// The defaults: no file exists and none can be written.
class ProfileStore {
public:
    virtual ~ProfileStore() = default;

    // The value, or def when the file, the section or the key is absent.
    virtual std::string readString(const std::string& /*path*/, std::string_view /*section*/,
                                   std::string_view /*key*/, std::string_view def) {
        return std::string(def);
    }

    // Applies every write or none: the file is replaced as a whole, so a failure part-way
    // leaves it as it was. Creates the file when missing. False when it could not be written.
    virtual bool writeStrings(const std::string& /*path*/, std::span<const ProfileWrite>) { return false; }

    bool writeString(const std::string& path, std::string_view section, std::string_view key,
                     std::string_view value) {
        const ProfileWrite w{std::string(section), std::string(key), std::string(value)};
        return writeStrings(path, std::span<const ProfileWrite>(&w, 1));
    }
};

}  // namespace velmora
