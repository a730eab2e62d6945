// SPDX-License-Identifier: MIT
#pragma once
#include <functional>
#include <optional>

#include "host/frame_clock.h"
#include "platform/saver_window.h"
#include "host/swap_watch.h"

namespace velmora {

// The idle-driven main loop every platform runs: events first, then the cursor poll, then a
// frame whenever the clock gives a step, with a cap on the step rate that sleeps in short
// slices so input and the poll stay responsive. By default the cap is the display's refresh
// rate, and only once swaps are seen not to wait for the display: where they wait, they pace
// the loop themselves, and a second pacer beside them would now and then miss a refresh.
// While nothing of the window can be seen, no step is taken and nothing drawn: the loop waits
// on the window system, input and the cursor poll go on, and the clock keeps time, so the
// first step once the window shows again brings the show to the present.
class SaverLoop {
public:
    SaverLoop(SaverWindow& window, TimeSource& time, StepSource& clock) : window_(window), time_(time), clock_(clock) {}

    WindowEvents events;
    // Steps the show, then draws and swaps unless the picture is the one on screen; true when
    // it swapped.
    std::function<bool(const FrameTick&)> frame;
    std::function<void()> pollCursor;
    std::function<bool()> stopRequested;           // checked before and after every part of a turn
    // The host's cursor timer: 0 while it is off.
    std::function<int()> pollIntervalMs;
    // Steps per second at most: unset, the default cap (defaultFrameCap); 0, none.
    std::optional<double> maxFps;
    // The frames are filled by the processor (a software rasteriser): the default cap halves.
    bool softwareRenderer = false;
    // Whether the machine saves power now (battery, power-saving profile), asked about twice a
    // second unless a cap is fixed: the default cap halves while it does.
    std::function<bool()> savingPower;

    // Runs until the window closes, the window system goes away or stopRequested says so.
    void run();
    // The cap in force: 0 for none.
    double capFps() const;

private:
    bool stopping() const;
    SaverWindow& window_;
    TimeSource& time_;
    StepSource& clock_;
    SwapWatch watch_;
    double refreshHz_ = 60;
    bool saving_ = false;
};

}  // namespace velmora
