// SPDX-License-Identifier: MIT
#include "platform/locale_time.h"

#include <langinfo.h>

#include <algorithm>
#include <string_view>

#include "core/windows_1252.h"

namespace velmora {

// Gives broken-down local time, locale text recoded to Windows-1252 and the clock style, the last
// two according to the process's current locale.
std::tm localTimeOf(std::int64_t epochSeconds) {
    const std::time_t t = static_cast<std::time_t>(epochSeconds);
    std::tm tm{};
    if (!localtime_r(&t, &tm)) tm = std::tm{};
    return tm;
}

std::optional<std::string> localeTextToHud(const std::string& text) {
    // Without the cast, bytes from 0x80 up would be negative where char is signed and pass as
    // ASCII.
    if (std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        return text;
    if (std::string_view(nl_langinfo(CODESET)) == "UTF-8") return utf8ToWindows1252(text);
    return std::nullopt;  // other multibyte code sets are not converted; the ASCII form serves
}

bool localeCountsTwelveHours() {
    const std::string_view format = nl_langinfo(T_FMT);
    // %r is the twelve-hour form with AM/PM; "%H:%M:%S" matches none of the three.
    return format.find("%I") != std::string_view::npos || format.find("%l") != std::string_view::npos ||
           format.find("%r") != std::string_view::npos;
}

}  // namespace velmora
