// SPDX-License-Identifier: MIT
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace velmora {

// An INI text read and edited the way the Windows profile functions treat it: section and key
// names match regardless of ASCII case, blanks around names and values are ignored, a value
// wrapped in a matching pair of single or double quotes loses them, and a value reads at most
// kMaxValueLength characters. Edits change only the line they concern; every other byte of
// the text (unknown keys and sections, comments, line endings) stays as it was.
//
// A text that starts with a UTF-16 byte-order mark (either byte order) is read as UTF-16, as
// Windows reads such a file, and written back in UTF-16 with its mark; every other text is
// read byte by byte. Lines end at CR LF, LF or a lone CR; new lines take the text's first kind.
//
// Lines: "[name]" opens a section; "key=value" (split at the first '=') is a key of the
// section above it; anything else (comments, lines without '=', keys before any section) is
// kept but never read. Where a key appears twice, the first one counts.
//
// The text is kept as one buffer and its lines are looked at in place, so a lookup or an edit
// costs one pass over the text and nothing per line: a file of millions of empty lines is
// only as costly as its bytes.
class IniDocument {
public:
    // The profile functions read through a 2048-byte buffer, one byte of it the terminator.
    static constexpr std::size_t kMaxValueLength = 2047;

    static IniDocument parse(std::span<const std::byte> bytes);
    static IniDocument parse(std::string_view text);
    std::string serialize() const;

    // The value, or nullopt when the section or the key is absent.
    std::optional<std::string> find(std::string_view section, std::string_view key) const;
    std::string getString(std::string_view section, std::string_view key, std::string_view def) const;
    // Integers as parseProfileInt reads them; absent keys and texts that are not numbers
    // give the default.
    std::int32_t getInt(std::string_view section, std::string_view key, std::int32_t def) const;
    // Non-zero integers are true.
    bool getBool(std::string_view section, std::string_view key, bool def) const;

    // Replaces the key's value in place, or adds the key at the end of its section, or adds
    // the section with the key at the end of the text. A value with outer blanks or outer
    // quotes is written quoted so that it reads back unchanged. False, with nothing changed,
    // for text no INI line can hold: a line break anywhere, an empty key, or a key with '=',
    // or starting with '[' or ';'; in a UTF-16 text, also for text that is not valid UTF-8.
    bool setString(std::string_view section, std::string_view key, std::string_view value);

private:
    // A line of text_: its text without the break, and where the line and its break end.
    struct LineView {
        std::size_t start = 0;
        std::string_view text;
        std::size_t end = 0;  // past the break
        bool hasBreak() const { return end > start + text.size(); }
    };
    template <typename Visit>
    void forEachLine(Visit visit) const;

    // The line holding the key, if any.
    std::optional<LineView> findKeyLine(std::string_view section, std::string_view key) const;
    std::string newline() const;

    enum class Encoding { Bytes, Utf16LE, Utf16BE };

    std::string text_;       // the whole text (UTF-8 for UTF-16 files), a UTF-8 byte-order mark included
    std::size_t body_ = 0;   // where the lines start, after a byte-order mark
    Encoding encoding_ = Encoding::Bytes;
    std::string oddByte_;    // a UTF-16 file's last byte when its length is odd, kept as it was
};

// A profile integer: optional blanks, an optional sign, then decimal digits or hexadecimal
// digits after "0x" or "$". Nullopt for anything else and for values beyond 32 bits.
std::optional<std::int32_t> parseProfileInt(std::string_view text);

}  // namespace velmora
