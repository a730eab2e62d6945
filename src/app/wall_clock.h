// SPDX-License-Identifier: MIT
#pragma once
#include <cstdint>
#include <ctime>
#include <functional>
#include <string>
#include <string_view>

#include "content/earth_turn.h"
#include "settings/settings.h"

namespace velmora {

// The wall clock the show reads: real, or started at a given UTC second and advanced by the
// simulated frame clock.
class WallClock {
public:
    virtual ~WallClock() = default;
    virtual std::int64_t epochSeconds() = 0;
    UtcTime utc();
    // Local time of day in the locale's long time format (TZ decides the zone), as a HUD text
    // (Windows-1252). When that text holds a character the clock's font cannot draw (drawable
    // says false, or the code page lacks it), the same fields with ASCII separators:
    // "%H:%M:%S", or "%I:%M:%S %p" where the locale counts 12 hours.
    // A fixed format (24- or 12-hour) is the same in every locale, in ASCII.
    std::string localTimeText(ClockFormat format = ClockFormat::Locale,
                              const std::function<bool(std::string_view)>& drawable = {});
};

// The clock in a fixed format: "15:04:05" (H24) or "3:04:05 PM" (H12, 12 for midnight and
// noon); empty for ClockFormat::Locale.
std::string fixedClockText(ClockFormat format, const std::tm& tm);

// strftime's text for a format, in a buffer that grows as the locale needs; empty when the
// text is empty or absurdly long.
std::string formatTime(const char* format, const std::tm& tm);

class RealWallClock final : public WallClock {
public:
    std::int64_t epochSeconds() override;
};

class SimulatedWallClock final : public WallClock {
public:
    explicit SimulatedWallClock(std::int64_t start) : start_(start) {}
    void setElapsed(double seconds) { elapsed_ = seconds; }
    std::int64_t epochSeconds() override { return start_ + static_cast<std::int64_t>(elapsed_); }

private:
    std::int64_t start_;
    double elapsed_ = 0;
};

}  // namespace velmora
