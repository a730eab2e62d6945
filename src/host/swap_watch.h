// SPDX-License-Identifier: MIT
#pragma once
#include <array>

namespace velmora {

// Tells from the spacing of frames drawn back to back whether buffer swaps wait for the
// display's refresh: swaps that wait cannot come faster than the display shows them. Software
// rendering and drivers without swap control return at once, and an uncapped loop then draws
// frames nobody sees.
class SwapWatch {
public:
    static constexpr int kSamples = 15;

    // The time between two swaps of consecutive frame steps.
    void interval(double seconds, double refreshHz);
    // True until frames drawn back to back have come faster than the display (the median of the
    // last kSamples intervals under 90 % of its period); then false for good.
    bool swapsWait() const { return waits_; }

private:
    std::array<double, kSamples> samples_{};
    int count_ = 0;
    bool waits_ = true;
};

// The display's refresh rate to pace by: the platform's figure, or 60 when it has none or names
// an implausible one.
double pacingRate(double reportedHz);

// The step cap when none is set: none where swaps wait for the display at its full rate, else
// the display's rate; halved on a software rasteriser (the processor fills every pixel of every
// frame, and a moving globe at half the rate costs half), halved again while the machine saves
// power; never below 15 nor above the display's rate.
double defaultFrameCap(double refreshHz, bool swapsWait, bool softwareRenderer, bool savingPower);

}  // namespace velmora
