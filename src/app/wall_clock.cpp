// SPDX-License-Identifier: MIT
#include "app/wall_clock.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <optional>
#include <vector>
#ifndef _WIN32
#include <langinfo.h>
#endif

#include "core/windows_1252.h"

namespace velmora {

UtcTime WallClock::utc() {
    std::time_t t = static_cast<std::time_t>(epochSeconds());
    std::tm tm{};
#ifdef _WIN32
    gmtime_s(&tm, &t);  // the Windows C library's reentrant form, arguments swapped
#else
    gmtime_r(&t, &tm);
#endif
    return {tm.tm_hour, tm.tm_min, tm.tm_sec};
}

std::string formatTime(const char* format, const std::tm& tm) {
    // The usual text fits on the stack; the clock is refreshed every second and should not
    // allocate for it.
    char small[128];
    if (const std::size_t n = std::strftime(small, sizeof small, format, &tm)) return std::string(small, n);
    for (std::size_t size = 4 * sizeof small; size <= 8192; size *= 4) {
        std::vector<char> buf(size);
        if (const std::size_t n = std::strftime(buf.data(), buf.size(), format, &tm)) return std::string(buf.data(), n);
    }
    // Zero is also what an empty text gives, so growth stops at a size no time of day needs.
    return {};
}

namespace {

// The locale's text as a HUD text; nullopt when the code page cannot hold it.
std::optional<std::string> hudText(const std::string& text) {
#ifdef _WIN32
    // The C runtime writes the ANSI code page, which the HUD's texts are in.
    return text;
#else
    if (std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        return text;
    if (std::string_view(nl_langinfo(CODESET)) == "UTF-8") return utf8ToWindows1252(text);
    return std::nullopt;  // other multibyte code sets are not converted; the ASCII form serves
#endif
}

bool localeCountsTwelveHours(const std::tm& tm) {
#ifdef _WIN32
    // The hour 13 shows as "13" only on a 24-hour clock.
    std::tm afternoon = tm;
    afternoon.tm_hour = 13;
    afternoon.tm_min = afternoon.tm_sec = 0;
    return formatTime("%X", afternoon).find("13") == std::string::npos;
#else
    (void)tm;
    const std::string_view format = nl_langinfo(T_FMT);
    return format.find("%I") != std::string_view::npos || format.find("%l") != std::string_view::npos ||
           format.find("%r") != std::string_view::npos;
#endif
}

}  // namespace

std::string fixedClockText(ClockFormat format, const std::tm& tm) {
    char text[32];
    switch (format) {
        case ClockFormat::H24:
            std::snprintf(text, sizeof text, "%02d:%02d:%02d", tm.tm_hour, tm.tm_min, tm.tm_sec);
            return text;
        case ClockFormat::H12: {
            const int hour = tm.tm_hour % 12 == 0 ? 12 : tm.tm_hour % 12;
            std::snprintf(text, sizeof text, "%d:%02d:%02d %s", hour, tm.tm_min, tm.tm_sec, tm.tm_hour < 12 ? "AM" : "PM");
            return text;
        }
        case ClockFormat::Locale: break;
    }
    return {};
}

std::string WallClock::localTimeText(ClockFormat format, const std::function<bool(std::string_view)>& drawable) {
    std::time_t t = static_cast<std::time_t>(epochSeconds());
    std::tm tm{};
#ifdef _WIN32
    localtime_s(&tm, &t);
#else
    localtime_r(&t, &tm);
#endif
    if (format != ClockFormat::Locale) return fixedClockText(format, tm);
    auto draws = [&](const std::string& s) { return !drawable || drawable(s); };
    if (const auto text = hudText(formatTime("%X", tm)); text && !text->empty() && draws(*text)) return *text;

    if (!localeCountsTwelveHours(tm)) return formatTime("%H:%M:%S", tm);
    std::optional<std::string> period = hudText(formatTime("%p", tm));
    if (!period || period->empty() || !draws(*period)) period = tm.tm_hour < 12 ? "AM" : "PM";
    return formatTime("%I:%M:%S ", tm) + *period;
}

std::int64_t RealWallClock::epochSeconds() { return static_cast<std::int64_t>(std::time(nullptr)); }

}  // namespace velmora
