// SPDX-License-Identifier: MIT
#include "platform/locale_time.h"

namespace velmora {

std::tm localTimeOf(std::int64_t epochSeconds) {
    const std::time_t t = static_cast<std::time_t>(epochSeconds);
    std::tm tm{};
    if (localtime_s(&tm, &t) != 0) tm = std::tm{};
    return tm;
}

// The C runtime writes the ANSI code page, which the HUD's texts are in.
std::optional<std::string> localeTextToHud(const std::string& text) { return text; }

bool localeCountsTwelveHours() {
    // The hour 13 shows as "13" only on a 24-hour clock.
    std::tm afternoon{};
    afternoon.tm_year = 100;
    afternoon.tm_mday = 1;
    afternoon.tm_hour = 13;
    char text[128];
    const std::size_t n = std::strftime(text, sizeof text, "%X", &afternoon);
    return std::string(text, n).find("13") == std::string::npos;
}

}  // namespace velmora
