// SPDX-License-Identifier: MIT
#include "settings/utf16_text.h"

#include <cstdint>

namespace velmora {

namespace {

// Converts between UTF-16 bytes of either order and UTF-8, and checks UTF-8. Towards UTF-8,
// surrogate pairs are joined and each code point goes through appendUtf8; the way back reads one
// code point at a time with decodeAt and writes one or two units with appendUnit. Neither
// direction refuses a lone surrogate, which is what keeps damaged text reversible: U+D800 becomes
// ED A0 80 and returns as D800. Validation shares decodeAt but has it refuse surrogates.
void appendUtf8(std::string& out, std::uint32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Takes one unit below 0x10000; anything larger must be split into surrogates first. 0x20AC is
// written as AC 20 in little-endian order.
void appendUnit(std::string& out, std::uint32_t u, bool bigEndian) {
    const char hi = static_cast<char>(u >> 8), lo = static_cast<char>(u & 0xFF);
    out += bigEndian ? hi : lo;
    out += bigEndian ? lo : hi;
}

// The code point at text[i] and its length in bytes; surrogates are decoded like any other
// three-byte form when allowed. Length 0 for a byte that starts no character.
std::pair<std::uint32_t, std::size_t> decodeAt(std::string_view text, std::size_t i, bool allowSurrogates) {
    const auto b = [&](std::size_t k) { return static_cast<unsigned char>(text[i + k]); };
    const unsigned char lead = b(0);
    if (lead < 0x80) return {lead, 1};
    std::size_t n;
    std::uint32_t c, least;
    // The lead byte fixes the length n, its payload bits start c, and least is the smallest code
    // point that needs that many bytes.
    if ((lead & 0xE0) == 0xC0) n = 2, c = lead & 0x1F, least = 0x80;
    else if ((lead & 0xF0) == 0xE0) n = 3, c = lead & 0x0F, least = 0x800;
    else if ((lead & 0xF8) == 0xF0) n = 4, c = lead & 0x07, least = 0x10000;
    else return {0, 0};
    // Must precede the loop, which reads up to n - 1 bytes past the lead.
    if (i + n > text.size()) return {0, 0};
    for (std::size_t k = 1; k < n; ++k) {
        if ((b(k) & 0xC0) != 0x80) return {0, 0};
        c = (c << 6) | (b(k) & 0x3F);
    }
    // Refuses overlong forms: C0 80 decodes to 0, below the 0x80 a two-byte form must reach.
    if (c < least || c > 0x10FFFF) return {0, 0};
    if (!allowSurrogates && c >= 0xD800 && c <= 0xDFFF) return {0, 0};
    return {c, n};
}

}  // namespace

std::string utf16ToUtf8(std::string_view units, bool bigEndian) {
    std::string out;
    out.reserve(units.size());
    // Rounds down, so an odd last byte is never read.
    const std::size_t count = units.size() / 2;
    auto unit = [&](std::size_t k) -> std::uint32_t {
        const auto a = static_cast<unsigned char>(units[2 * k]), b = static_cast<unsigned char>(units[2 * k + 1]);
        return bigEndian ? (a << 8 | b) : (b << 8 | a);
    };
    for (std::size_t k = 0; k < count; ++k) {
        const std::uint32_t u = unit(k);
        if (u >= 0xD800 && u <= 0xDBFF && k + 1 < count) {
            const std::uint32_t low = unit(k + 1);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
                appendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
                // The low half is used up here as well as by the loop's own step.
                ++k;
                continue;
            }
        }
        appendUtf8(out, u);
    }
    return out;
}

std::string utf8ToUtf16(std::string_view text, bool bigEndian) {
    std::string out;
    // An upper bound: no input byte yields more than two output bytes.
    out.reserve(text.size() * 2);
    for (std::size_t i = 0; i < text.size();) {
        auto [c, n] = decodeAt(text, i, true);
        // Length 1 keeps the loop moving and retries at the next byte, so a cut-off E2 82 gives
        // two U+FFFD.
        if (n == 0) c = 0xFFFD, n = 1;
        if (c >= 0x10000) {
            appendUnit(out, 0xD800 + ((c - 0x10000) >> 10), bigEndian);
            appendUnit(out, 0xDC00 + ((c - 0x10000) & 0x3FF), bigEndian);
        } else {
            appendUnit(out, c, bigEndian);
        }
        i += n;
    }
    return out;
}

bool isValidUtf8(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const auto [c, n] = decodeAt(text, i, false);
        if (n == 0) return false;
        i += n;
    }
    return true;
}

}  // namespace velmora
