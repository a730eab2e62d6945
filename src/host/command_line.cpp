// SPDX-License-Identifier: MIT
#include "host/command_line.h"

#include <cctype>

namespace velmora {

// Reads the saver's command line into a mode and a window handle. chooseMode picks the mode from
// the first argument and hands the handle text to parseHandle, which gives the fallback unless the
// whole string is a number. With no arguments the result keeps its defaults, Configure and window
// 0.
std::int64_t parseHandle(const std::string& text, std::int64_t fallback) {
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    int base = 10;
    if (text.compare(i, 2, "0x") == 0 || text.compare(i, 2, "0X") == 0) {
        base = 16;
        i += 2;
    } else if (i < text.size() && text[i] == '$') {
        base = 16;
        i += 1;
    }
    if (i >= text.size()) return fallback;
    std::uint64_t v = 0;
    for (; i < text.size(); ++i) {
        int d;
        char c = text[i];
        if (c >= '0' && c <= '9') d = c - '0';
        else if (base == 16 && std::isxdigit(static_cast<unsigned char>(c))) d = std::tolower(c) - 'a' + 10;
        else return fallback;
        // Up to this limit (2^59 - 1), times 16 plus 15 is at most 2^63 - 1, so the next line
        // cannot wrap.
        if (v > (UINT64_MAX >> 5)) return fallback;  // far beyond any window handle
        v = v * base + d;
    }
    if (v > static_cast<std::uint64_t>(INT64_MAX)) return fallback;
    return negative ? -static_cast<std::int64_t>(v) : static_cast<std::int64_t>(v);
}

ModeChoice chooseMode(const std::vector<std::string>& args) {
    ModeChoice c;
    if (args.empty()) return c;
    char second = args[0].size() >= 2 ? static_cast<char>(std::toupper(static_cast<unsigned char>(args[0][1]))) : '\0';
    if (second == 'C') {
        // The display settings name the window the dialog belongs to: "/c:HWND", or "/c HWND".
        const std::size_t colon = args[0].find(':');
        // Only a colon right after the letter counts: "/c:123" has it at index 2, and the text
        // from index 3 is parsed.
        if (colon == 2) c.window = parseHandle(args[0].substr(colon + 1));
        else if (args[0].size() == 2 && args.size() >= 2) c.window = parseHandle(args[1]);
        return c;
    }
    // Preview and password need a second argument, so a lone "/p" runs the saver.
    if (args.size() == 1) {
        c.mode = SaverMode::Run;
        return c;
    }
    if (second == 'A') c.mode = SaverMode::ChangePassword;
    else if (second == 'P') c.mode = SaverMode::Preview;
    else c.mode = SaverMode::Run;
    if (c.mode != SaverMode::Run) c.window = parseHandle(args[1]);
    return c;
}

}  // namespace velmora
