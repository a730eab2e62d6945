#include "host/saver_loop.h"

namespace velmora {

bool SaverLoop::stopping() const { return window_.closed() || (stopRequested && stopRequested()); }

void SaverLoop::run() {
    const double minFrameSeconds = maxFps > 0 ? 1.0 / maxFps : 0;
    double lastFrameAt = time_.now();
    double nextPoll = time_.now() + 0.5;
    bool polling = false;
    while (!stopping()) {
        if (!window_.pumpEvents(events) || stopping()) break;
        const int interval = pollIntervalMs ? pollIntervalMs() : 0;
        if (interval > 0) {
            // The first poll comes one interval after the timer starts.
            if (!polling) nextPoll = time_.now() + interval / 1000.0;
            polling = true;
            if (time_.now() >= nextPoll) {
                nextPoll = time_.now() + interval / 1000.0;
                if (pollCursor) pollCursor();
                if (stopping()) break;
            }
        } else {
            polling = false;
        }
        if (minFrameSeconds > 0) {
            const double wait = lastFrameAt + minFrameSeconds - time_.now();
            if (wait > 0.0015) {
                time_.sleepMs(wait > 0.005 ? 5 : 1);
                continue;
            }
        }
        auto tick = clock_.idleTurn();
        if (!tick) continue;
        lastFrameAt = time_.now();
        if (frame) frame(*tick);
    }
    clock_.stop();
}

}  // namespace velmora
