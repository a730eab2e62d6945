// SPDX-License-Identifier: MIT
#include "host/frame_clock.h"

namespace velmora {

// Produces frame steps from elapsed time or, for recordings, from a step count.
void FrameClock::enable() {
    if (enabled_ || stopped_) return;
    enabled_ = true;
    origin_ = time_.now();
    lastStep_ = 0;
}

std::optional<FrameTick> FrameClock::idleTurn() {
    if (!enabled_) return std::nullopt;
    time_.sleepMs(SleepLength);
    double newTime = time_.now() - origin_;
    double delta = newTime - lastStep_;
    // lastStep_ stays put on a short turn, so its time carries over into the next delta.
    if (delta < MinDeltaTime) return std::nullopt;
    lastStep_ = newTime;
    return FrameTick{delta, newTime};
}

std::optional<FrameTick> FixedStepClock::idleTurn() {
    if (stopped_) return std::nullopt;
    ++steps_;
    // Dividing the count avoids the rounding drift of summing 1/rate.
    return FrameTick{1.0 / rate_, steps_ / rate_};
}

}  // namespace velmora
