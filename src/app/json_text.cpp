// SPDX-License-Identifier: MIT
#include "app/json_text.h"

#include <cstdint>
#include <cstdio>

#include "core/windows_1252.h"

namespace velmora {

void appendJsonString(std::string& out, std::string_view s) {
    out += '"';
    for (char ch : s) {
        const auto c = static_cast<unsigned char>(ch);
        const std::uint32_t cp = windows1252CodePoint(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += ch;
        } else if (cp < 0x20 || (cp >= 0x7F && cp < 0xA0)) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", static_cast<unsigned>(cp));
            out += buf;
        } else {
            appendUtf8(out, cp);
        }
    }
    out += '"';
}

}  // namespace velmora
