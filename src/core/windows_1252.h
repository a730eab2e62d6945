// SPDX-License-Identifier: MIT
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace velmora {

// The show's texts are 8-bit Windows-1252. These convert between that code page and UTF-8,
// the encoding of the locale's texts on Linux and of the trace.

// The Unicode code point of a Windows-1252 byte. The five bytes the code page leaves
// undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the C1 controls of the same value, as the
// Windows conversion functions map them.
std::uint32_t windows1252CodePoint(unsigned char c);

// Appends the code point as UTF-8.
void appendUtf8(std::string& out, std::uint32_t codePoint);

// UTF-8 text as Windows-1252; nullopt for malformed UTF-8 or a character the code page lacks.
std::optional<std::string> utf8ToWindows1252(std::string_view utf8);

}  // namespace velmora
