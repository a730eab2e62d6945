// SPDX-License-Identifier: MIT
#include "host/saver_loop.h"

#include <algorithm>

namespace velmora {

bool SaverLoop::stopping() const { return window_.closed() || (stopRequested && stopRequested()); }

double SaverLoop::capFps() const {
    if (maxFps) return *maxFps > 0 ? *maxFps : 0;
    return defaultFrameCap(refreshHz_, watch_.swapsWait(), softwareRenderer, saving_);
}

void SaverLoop::run() {
    refreshHz_ = pacingRate(window_.refreshRate());
    // A window moved to another monitor tells us by its configure event.
    WindowEvents ev = events;
    ev.resized = [this](int w, int h) {
        refreshHz_ = pacingRate(window_.refreshRate());
        if (events.resized) events.resized(w, h);
    };
    double lastFrameAt = time_.now();
    double lastSwapAt = 0;
    bool lastSwapped = false;
    double nextPoll = time_.now() + 0.5;
    bool polling = false;
    double nextPowerCheck = time_.now();
    while (!stopping()) {
        if (!window_.pumpEvents(ev) || stopping()) break;
        if (savingPower && !maxFps && time_.now() >= nextPowerCheck) {
            saving_ = savingPower();
            nextPowerCheck = time_.now() + 0.5;
        }
        const int interval = pollIntervalMs ? pollIntervalMs() : 0;
        if (interval > 0) {
            // The first poll comes one interval after the timer starts.
            if (!polling) nextPoll = time_.now() + interval / 1000.0;
            polling = true;
            if (time_.now() >= nextPoll) {
                // On the timer's own beat, so that turns spent sleeping for the cap do not add
                // up; after a stall it starts afresh.
                nextPoll += interval / 1000.0;
                if (nextPoll <= time_.now()) nextPoll = time_.now() + interval / 1000.0;
                if (pollCursor) pollCursor();
                if (stopping()) break;
            }
        } else {
            polling = false;
        }
        if (!window_.visible()) {
            // Where the picture was lost meanwhile, the window system says so (exposed).
            // Woken by the window system, else in time for the next poll or a signal's request.
            const double untilPoll = polling ? nextPoll - time_.now() : 0.25;
            const int ms = std::clamp(static_cast<int>(untilPoll * 1000) + 1, 1, 250);
            if (!window_.waitForEvents(ms)) time_.sleepMs(ms);
            continue;
        }
        if (const double cap = capFps(); cap > 0) {
            const double wait = lastFrameAt + 1.0 / cap - time_.now();
            if (wait > 0.0015) {
                // Short slices, and none past a cursor poll that falls due meanwhile.
                const double untilPoll = polling ? nextPoll - time_.now() : wait;
                time_.sleepMs(wait > 0.005 && untilPoll > 0.005 ? 5 : 1);
                continue;
            }
        }
        auto tick = clock_.idleTurn();
        if (!tick) continue;
        lastFrameAt = time_.now();
        const bool swapped = frame && frame(*tick);
        if (swapped) {
            // Only swaps of consecutive steps tell how fast frames can follow each other.
            const double at = time_.now();
            if (lastSwapped && !maxFps) watch_.interval(at - lastSwapAt, refreshHz_);
            lastSwapAt = at;
        }
        lastSwapped = swapped;
    }
    clock_.stop();
}

}  // namespace velmora
