// SPDX-License-Identifier: MIT
#pragma once
#include <string>
#include <string_view>

namespace velmora {

// UTF-16 code units (two bytes each, little- or big-endian) to UTF-8, and back. A surrogate
// without its partner becomes the three bytes UTF-8 would give its code point (as WTF-8
// does), so any sequence of units comes back exactly: a file with a damaged character is
// rewritten as it was. An odd last byte is the caller's.
std::string utf16ToUtf8(std::string_view units, bool bigEndian);
// The inverse of utf16ToUtf8 for its output and for valid UTF-8; a byte that starts no
// character becomes U+FFFD.
std::string utf8ToUtf16(std::string_view text, bool bigEndian);
// Whether the text is valid UTF-8 (no surrogates, no overlong forms, nothing past U+10FFFF).
bool isValidUtf8(std::string_view text);

}  // namespace velmora
