// SPDX-License-Identifier: MIT
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/saver_system.h"
#include "platform/saver_window.h"

namespace velmora {

// A window with no screen: it draws into an offscreen target when it has one (a recording, a
// test with GL), else nowhere, and its events are whatever the test or the recorder scripts.
// It records what the run asked of it.
class NullWindow final : public SaverWindow {
public:
    NullWindow(int width, int height, std::unique_ptr<OffscreenTarget> target = nullptr);

    // Called on every pump with the run's handlers, to deliver scripted input; false ends the
    // run as a vanished window system does. Unset: nothing happens.
    std::function<bool(const WindowEvents&)> script;
    // The handle embedInto accepts (any non-zero one when 0).
    std::int64_t existingParent = 0;

    bool embedInto(std::int64_t parent) override;
    void makeFullScreenTopMost() override { fullScreen = true; }
    void show() override { shown = true; }
    void hideCursor(bool hide) override { cursorHidden = hide; }
    std::pair<int, int> cursorPos() override { return cursor; }
    bool pumpEvents(const WindowEvents& events) override;
    void swapBuffers() override { ++swaps; }
    void setSwapInterval(int interval) override { swapInterval = interval; }
    double refreshRate() const override { return refreshHz; }
    bool visible() const override { return canBeSeen; }
    bool closed() const override { return closed_; }
    void close() { closed_ = true; }
    int width() const override { return width_; }
    int height() const override { return height_; }
    std::vector<ViewRect> views() const override;
    GlProc glProc() const override { return target_ ? target_->glProc() : nullptr; }

    OffscreenTarget* target() { return target_.get(); }
    // The views a platform with several monitors would report; empty: one over the window.
    std::vector<ViewRect> monitorViews;

    std::int64_t parent = 0;
    bool fullScreen = false, shown = false, cursorHidden = false;
    std::pair<int, int> cursor{0, 0};
    int swapInterval = -1;
    double refreshHz = 0;  // unknown
    bool canBeSeen = true;
    long swaps = 0, pumps = 0;

private:
    int width_, height_;
    bool closed_ = false;
    std::unique_ptr<OffscreenTarget> target_;
};

}  // namespace velmora
