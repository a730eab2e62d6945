// SPDX-License-Identifier: MIT
#pragma once
#include "platform/time_source.h"

namespace velmora {

// A clock that moves only when told: by advance(), or by the sleeps asked of it, which pass
// in an instant. Runs on it take the same steps on any machine, however loaded.
class SimulatedTime final : public TimeSource {
public:
    double now() override { return now_; }
    void sleepMs(int ms) override {
        if (ms > 0) now_ += ms / 1000.0;
        ++sleeps_;
    }
    void advance(double seconds) { now_ += seconds; }
    long sleeps() const { return sleeps_; }

private:
    double now_ = 0;
    long sleeps_ = 0;
};

}  // namespace velmora
