// SPDX-License-Identifier: MIT
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace velmora {

enum class RegistryRoot { LocalMachine, CurrentUser };

// The registry as the settings lookup and the closing check use it. Keys are backslash
// paths ("SOFTWARE\velmora\Zuruzod"); key and value names match regardless of ASCII case.
// The defaults are an empty registry that cannot be written.
class Registry {
public:
    virtual ~Registry() = default;

    // Whether the key opens with read access; never creates it.
    virtual bool keyExists(RegistryRoot, std::string_view /*key*/) { return false; }

    // A string value; an absent key or value, or a value of another type, reads as empty.
    virtual std::string readString(RegistryRoot, std::string_view /*key*/, std::string_view /*name*/) { return {}; }

    // A 32-bit integer value; nullopt when absent or of another type.
    virtual std::optional<std::int32_t> readInt32(RegistryRoot, std::string_view /*key*/, std::string_view /*name*/) {
        return std::nullopt;
    }

    // Opens or creates the key with write access and stores a string value; false when the
    // root cannot be written, in which case nothing changed.
    virtual bool writeString(RegistryRoot, std::string_view /*key*/, std::string_view /*name*/,
                             std::string_view /*value*/) {
        return false;
    }
};

}  // namespace velmora
