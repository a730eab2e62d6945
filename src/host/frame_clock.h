// SPDX-License-Identifier: MIT
#pragma once
#include <optional>

#include "platform/time_source.h"

namespace velmora {

struct FrameTick {
    double deltaTime;
    double newTime;
};

// Idle-driven frame clock: stopped until enabled (when the window is shown), steps at least
// MinDeltaTime apart, a 1 ms yield per idle turn, no upper bound on a step.
class FrameClock {
public:
    static constexpr double MinDeltaTime = 0.01;
    static constexpr int SleepLength = 1;

    explicit FrameClock(TimeSource& time) : time_(time) {}
    void enable();
    bool enabled() const { return enabled_; }
    // Stops for good; no step is taken after the quit request.
    void stop() { enabled_ = false; stopped_ = true; }
    // One idle turn: yields, then returns a step when enough time has passed.
    std::optional<FrameTick> idleTurn();

private:
    TimeSource& time_;
    bool enabled_ = false;
    bool stopped_ = false;
    double origin_ = 0;
    double lastStep_ = 0;
};

}  // namespace velmora
