// SPDX-License-Identifier: MIT
#include "app/wall_clock.h"

#include <cstdio>
#include <ctime>
#include <optional>
#include <vector>

#include "platform/locale_time.h"

namespace velmora {

UtcTime WallClock::utc() {
    // UTC has no zone to look up: the time of day is the second within its day.
    constexpr std::int64_t kDay = 86400;
    const std::int64_t epoch = epochSeconds();
    const std::int64_t s = ((epoch % kDay) + kDay) % kDay;
    return {static_cast<int>(s / 3600), static_cast<int>(s / 60 % 60), static_cast<int>(s % 60), epoch};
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
    const std::tm tm = localTimeOf(epochSeconds());
    if (format != ClockFormat::Locale) return fixedClockText(format, tm);
    auto draws = [&](const std::string& s) { return !drawable || drawable(s); };
    if (const auto text = localeTextToHud(formatTime("%X", tm)); text && !text->empty() && draws(*text)) return *text;

    if (!localeCountsTwelveHours()) return formatTime("%H:%M:%S", tm);
    std::optional<std::string> period = localeTextToHud(formatTime("%p", tm));
    if (!period || period->empty() || !draws(*period)) period = tm.tm_hour < 12 ? "AM" : "PM";
    return formatTime("%I:%M:%S ", tm) + *period;
}

std::int64_t RealWallClock::epochSeconds() { return static_cast<std::int64_t>(std::time(nullptr)); }

}  // namespace velmora
