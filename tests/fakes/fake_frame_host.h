// SPDX-License-Identifier: MIT
#pragma once
#include <functional>
#include <string>

#include "show/show_state.h"

namespace velmora::test {

// The frame step's host in the tests: counts the Earth-turn refreshes (and carries them out
// through onEarthTurn when given), answers the clock text from localTime (a fixed time when
// unset) and keeps the caption.
class FakeFrameHost final : public FrameHost {
public:
    int turns = 0;
    std::string caption;
    std::function<void()> onEarthTurn;
    std::function<std::string()> localTime;

    void UpdateEarthTurn() override {
        ++turns;
        if (onEarthTurn) onEarthTurn();
    }
    std::string localTimeText() override { return localTime ? localTime() : "12:34:56"; }
    void setCaption(const std::string& c) override { caption = c; }
};

}  // namespace velmora::test
