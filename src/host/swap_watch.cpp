// SPDX-License-Identifier: MIT
#include "host/swap_watch.h"

#include <algorithm>
#include <cstddef>

namespace velmora {

void SwapWatch::interval(double seconds, double refreshHz) {
    if (!waits_ || !(seconds >= 0) || !(refreshHz > 0)) return;
    samples_[static_cast<std::size_t>(count_ % kSamples)] = seconds;
    ++count_;
    if (count_ < kSamples) return;
    // The median, so that a few quick swaps into a queue of buffers, or a few slow frames, decide
    // nothing.
    std::array<double, kSamples> sorted = samples_;
    std::nth_element(sorted.begin(), sorted.begin() + kSamples / 2, sorted.end());
    if (sorted[kSamples / 2] < 0.9 / refreshHz) waits_ = false;
}

double pacingRate(double reportedHz) { return reportedHz >= 20 && reportedHz <= 1000 ? reportedHz : 60; }

double defaultFrameCap(double refreshHz, bool swapsWait, bool softwareRenderer, bool savingPower) {
    const int halvings = (softwareRenderer ? 1 : 0) + (savingPower ? 1 : 0);
    if (halvings == 0) return swapsWait ? 0 : refreshHz;
    return std::min(refreshHz, std::max(15.0, refreshHz / (1 << halvings)));
}

}  // namespace velmora
