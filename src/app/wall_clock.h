#pragma once
#include <cstdint>
#include <string>

#include "content/earth_turn.h"

namespace velmora {

// The wall clock the show reads: real, or started at a given UTC second and advanced by the
// simulated frame clock.
class WallClock {
public:
    virtual ~WallClock() = default;
    virtual std::int64_t epochSeconds() = 0;
    UtcTime utc();
    // Local time of day in the locale's long time format (TZ decides the zone).
    std::string localTimeText();
};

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
