// SPDX-License-Identifier: MIT
#pragma once
#include <string>
#include <string_view>

namespace velmora {

// Settings names are 8-bit Windows-1252 text; like the Windows registry and profile
// functions we fold only the ASCII letters, so other bytes compare exactly.
constexpr char asciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

constexpr bool equalsIgnoreCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (asciiLower(a[i]) != asciiLower(b[i])) return false;
    return true;
}

// Blanks as the profile functions trim them: spaces and tabs.
constexpr bool isBlank(char c) { return c == ' ' || c == '\t'; }

constexpr std::string_view trimBlanks(std::string_view s) {
    while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
    return s;
}

}  // namespace velmora
