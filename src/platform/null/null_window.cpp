// SPDX-License-Identifier: MIT
#include "platform/null/null_window.h"

#include <utility>

namespace velmora {

// Answers from its public fields and records what is asked of it, with no window system behind it.
NullWindow::NullWindow(int width, int height, std::unique_ptr<OffscreenTarget> target)
    : width_(width), height_(height), target_(std::move(target)) {}

bool NullWindow::embedInto(std::int64_t handle) {
    if (handle == 0 || (existingParent != 0 && handle != existingParent)) return false;
    parent = handle;
    return true;
}

bool NullWindow::pumpEvents(const WindowEvents& events) {
    ++pumps;
    // The script runs before closed_ is read, so a close() made inside it already ends this pump.
    if (script && !script(events)) return false;
    return !closed_;
}

std::vector<ViewRect> NullWindow::views() const {
    if (monitorViews.empty()) return SaverWindow::views();
    return monitorViews;
}

}  // namespace velmora
