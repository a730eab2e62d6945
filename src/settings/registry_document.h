// SPDX-License-Identifier: MIT
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace velmora {

// The key's canonical spelling for comparison: ASCII lower case, no leading, trailing or
// doubled backslashes.
std::string normalizeRegistryKey(std::string_view key);

struct RegistryValue {
    enum class Type { String, Dword, Raw };
    Type type = Type::String;
    // String: the value itself. Raw: the text after '=' as found (e.g. "hex:01,02"), kept so
    // that types we do not use survive a rewrite.
    std::string text;
    std::uint32_t dword = 0;
};

// The text form of one registry root as kept in a plain file:
//
//   [SOFTWARE\velmora\Zuruzod]
//   "INIFile"="/home/ana/.config/velmora/Zuruzod.ini"
//   "Flag"=dword:00000001
//
// A dword always has eight hex digits. Strings escape backslash, quote and control bytes (\\, \", \n, \r, \t, \xHH). Parsing keeps
// every line that parses and drops the rest (a truncated string, an unknown value form, binary
// junk), so a damaged file still yields whatever it holds intact. Comments (';' or '#') and
// blank lines are not kept. Keys and value names are indexed, so parsing and every lookup cost
// time in proportion to the text, not to the square of its keys.
class RegistryDocument {
public:
    // The saver keeps a handful of keys and values; a file holding more than this many of
    // either is not one of its registries, and is refused whole rather than held in memory.
    static constexpr std::size_t kMaxKeys = 100000;
    static constexpr std::size_t kMaxValues = 100000;

    // Beyond the limits above: an empty document, and the reason in *error when given.
    static RegistryDocument parse(std::span<const std::byte> bytes, std::string* error = nullptr);
    static RegistryDocument parse(std::string_view text, std::string* error = nullptr);
    std::string serialize() const;

    // A key exists when it was written or is an ancestor of one that was.
    bool hasKey(std::string_view key) const;
    // nullptr when the key or the value is absent.
    const RegistryValue* findValue(std::string_view key, std::string_view name) const;
    // Typed reads as the Registry interface gives them: a value of another type is absent.
    std::string stringValue(std::string_view key, std::string_view name) const;
    std::optional<std::int32_t> int32Value(std::string_view key, std::string_view name) const;

    // Creates the key as needed. False, with nothing changed, for a key path holding control
    // bytes, which no line of the file could carry.
    bool setValue(std::string_view key, std::string_view name, RegistryValue value);
    bool setString(std::string_view key, std::string_view name, std::string_view value);
    bool setDword(std::string_view key, std::string_view name, std::uint32_t value);

    bool empty() const { return keys_.empty(); }

private:
    struct Entry {
        std::string name;
        RegistryValue value;
    };
    struct Key {
        std::string path;  // as first written, cleaned of stray backslashes
        std::string normalized;
        std::vector<Entry> values;
        std::unordered_map<std::string, std::size_t> byName;  // ASCII lower-case name: index in values
        // Sets the value; false when it was absent and the document already holds kMaxValues.
        bool set(std::string_view name, RegistryValue value, std::size_t& valueCount);
    };

    Key* findKey(std::string_view key);
    const Key* findKey(std::string_view key) const;
    Key* addKey(std::string_view key);

    std::vector<Key> keys_;                                 // in the order of the file
    std::unordered_map<std::string, std::size_t> byPath_;  // normalized path: index in keys_
    std::size_t valueCount_ = 0;
};

}  // namespace velmora
