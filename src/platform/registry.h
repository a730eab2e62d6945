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
class Registry {
public:
    virtual ~Registry() = default;

    // Whether the key opens with read access; never creates it.
    virtual bool keyExists(RegistryRoot root, std::string_view key) = 0;

    // A string value; an absent key or value, or a value of another type, reads as empty.
    virtual std::string readString(RegistryRoot root, std::string_view key, std::string_view name) = 0;

    // A 32-bit integer value; nullopt when absent or of another type.
    virtual std::optional<std::int32_t> readInt32(RegistryRoot root, std::string_view key,
                                                  std::string_view name) = 0;

    // Opens or creates the key with write access and stores a string value; false when the
    // root cannot be written, in which case nothing changed.
    virtual bool writeString(RegistryRoot root, std::string_view key, std::string_view name,
                             std::string_view value) = 0;
};

}  // namespace velmora
