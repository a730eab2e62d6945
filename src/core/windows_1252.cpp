// SPDX-License-Identifier: MIT
#include "core/windows_1252.h"

#include <array>

namespace velmora {

namespace {

// 0x80..0x9F; the rest of the upper half is Latin-1.
constexpr std::array<std::uint16_t, 32> kHigh = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Inverts the code page: ASCII and 0xA0 to 0xFF keep their value, and the rest is searched in
// kHigh, whose index plus 0x80 is the byte. U+20AC sits at index 0 and gives 0x80. A C1 control
// has a byte only if the table lists it, so 0x81 is found but 0x85 is not.
std::optional<unsigned char> windows1252Byte(std::uint32_t cp) {
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<unsigned char>(cp);
    for (std::size_t i = 0; i < kHigh.size(); ++i)
        if (kHigh[i] == cp) return static_cast<unsigned char>(0x80 + i);
    return std::nullopt;
}

}  // namespace

// Only 0x80 to 0x9F index the table, which keeps c - 0x80 within its 32 entries: 0x85 reads entry
// 5, U+2026.
std::uint32_t windows1252CodePoint(unsigned char c) { return c >= 0x80 && c < 0xA0 ? kHigh[c - 0x80] : c; }

void appendUtf8(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        // Two bytes carry 5 + 6 payload bits: 0xE9 becomes C3 A9.
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

// All or nothing: one bad sequence or unmappable character discards the text converted so far.
// Each sequence yields a single byte, so the reserved size is enough.
std::optional<std::string> utf8ToWindows1252(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        const auto lead = static_cast<unsigned char>(s[i]);
        // Length of the sequence, the lead byte's payload mask, and the least code point that
        // needs that length (anything below is an overlong form).
        struct Lead {
            unsigned char mask, value;
            std::size_t length;
            std::uint32_t payload, least;
        };
        static constexpr Lead kLeads[] = {
            {0x80, 0x00, 1, 0x7F, 0}, {0xE0, 0xC0, 2, 0x1F, 0x80}, {0xF0, 0xE0, 3, 0x0F, 0x800},
            {0xF8, 0xF0, 4, 0x07, 0x10000}};
        const Lead* kind = nullptr;
        for (const Lead& l : kLeads)
            if ((lead & l.mask) == l.value) {
                kind = &l;
                break;
            }
        // No pattern fits a stray continuation byte (0x80 to 0xBF) or a lead from 0xF8 up.
        if (!kind) return std::nullopt;
        const std::size_t length = kind->length;
        std::uint32_t cp = lead & kind->payload;
        const std::uint32_t least = kind->least;
        // Checked before the loop reads s[i + k]; i is below the size here, so the subtraction
        // cannot wrap.
        if (s.size() - i < length) return std::nullopt;
        for (std::size_t k = 1; k < length; ++k) {
            const auto c = static_cast<unsigned char>(s[i + k]);
            if ((c & 0xC0) != 0x80) return std::nullopt;
            // Shifts in six bits per byte: E2 82 AC starts at 0x2, grows to 0x82 and ends at
            // 0x20AC.
            cp = (cp << 6) | (c & 0x3F);
        }
        // Overlong forms and surrogates are malformed, not other spellings of a character.
        if (cp < least || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) return std::nullopt;
        const auto b = windows1252Byte(cp);
        if (!b) return std::nullopt;
        out.push_back(static_cast<char>(*b));
        i += length;
    }
    return out;
}

}  // namespace velmora
