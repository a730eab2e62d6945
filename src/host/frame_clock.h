// SPDX-License-Identifier: MIT
#pragma once
#include <optional>

#include "platform/time_source.h"

namespace velmora {

struct FrameTick {
    double deltaTime;
    double newTime;
};

// Where the saver loop takes its steps from.
class StepSource {
public:
    virtual ~StepSource() = default;
    // One idle turn: a step when one is due.
    virtual std::optional<FrameTick> idleTurn() = 0;
    // Stops for good; no step is taken afterwards.
    virtual void stop() = 0;
};

// Idle-driven frame clock: stopped until enabled (when the window is shown), steps at least
// MinDeltaTime apart, a 1 ms yield per idle turn, no upper bound on a step.
class FrameClock final : public StepSource {
public:
    static constexpr double MinDeltaTime = 0.01;
    static constexpr int SleepLength = 1;

    explicit FrameClock(TimeSource& time) : time_(time) {}
    void enable();
    bool enabled() const { return enabled_; }
    // Stops for good; no step is taken after the quit request.
    void stop() override { enabled_ = false; stopped_ = true; }
    // One idle turn: yields, then returns a step when enough time has passed.
    std::optional<FrameTick> idleTurn() override;

private:
    TimeSource& time_;
    bool enabled_ = false;
    bool stopped_ = false;
    double origin_ = 0;
    double lastStep_ = 0;
};

// A recording's steps: one every turn, step k of exactly 1/rate seconds ending at k/rate, so a
// recording is the same however long each frame takes to draw.
class FixedStepClock final : public StepSource {
public:
    explicit FixedStepClock(double rate) : rate_(rate) {}
    std::optional<FrameTick> idleTurn() override;
    void stop() override { stopped_ = true; }
    long steps() const { return steps_; }

private:
    double rate_;
    long steps_ = 0;
    bool stopped_ = false;
};

}  // namespace velmora
