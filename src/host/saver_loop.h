#pragma once
#include <functional>

#include "host/frame_clock.h"
#include "host/saver_window.h"

namespace velmora {

// The idle-driven main loop every platform runs: events first, then the cursor poll, then a
// frame whenever the clock gives a step, with an optional cap on the frame rate that sleeps in
// short slices so input and the poll stay responsive.
class SaverLoop {
public:
    SaverLoop(SaverWindow& window, TimeSource& time, FrameClock& clock) : window_(window), time_(time), clock_(clock) {}

    WindowEvents events;
    std::function<void(const FrameTick&)> frame;  // step, draw and swap
    std::function<void()> pollCursor;
    std::function<bool()> stopRequested;           // checked before and after every part of a turn
    // The host's cursor timer: 0 while it is off.
    std::function<int()> pollIntervalMs;
    double maxFps = 0;                             // 0: no cap of our own

    // Runs until the window closes, the window system goes away or stopRequested says so.
    void run();

private:
    bool stopping() const;
    SaverWindow& window_;
    TimeSource& time_;
    FrameClock& clock_;
};

}  // namespace velmora
