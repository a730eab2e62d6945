#include "app/wall_clock.h"

#include <ctime>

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

std::string WallClock::localTimeText() {
    std::time_t t = static_cast<std::time_t>(epochSeconds());
    std::tm tm{};
#ifdef _WIN32
    localtime_s(&tm, &t);
#else
    localtime_r(&t, &tm);
#endif
    char buf[64];
    std::size_t n = std::strftime(buf, sizeof buf, "%X", &tm);
    return std::string(buf, n);
}

std::int64_t RealWallClock::epochSeconds() { return static_cast<std::int64_t>(std::time(nullptr)); }

}  // namespace velmora
