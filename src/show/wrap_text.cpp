// SPDX-License-Identifier: MIT
#include "show/wrap_text.h"

namespace velmora {

// Walks the text once and copies it out line by line, adding a break where a line has grown long
// enough.
std::string WrapText(std::int32_t width, std::string_view text) {
    std::string out;
    if (width == 0 || text.empty()) return out;
    constexpr std::string_view kBreaks = " ,-!?+=";
    out.reserve(text.size() + text.size() / 8);
    std::size_t lineStart = 0;
    std::int64_t count = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        ++count;
        char c = text[i];
        if (i + 1 == text.size() || c == '\r') {
            out.append(text.substr(lineStart, i + 1 - lineStart));
            lineStart = i + 1;
            count = 0;
        } else if (kBreaks.find(c) != std::string_view::npos && count >= width) {
            // With width 5, "ab cd ef" passes the first space at count 3 and breaks after the
            // second at count 6.
            out.append(text.substr(lineStart, i + 1 - lineStart));
            out += "\n\r";
            lineStart = i + 1;
            count = 0;
        }
    }
    return out;
}

}  // namespace velmora
