// SPDX-License-Identifier: MIT
// The cursor position the input watch polls, in one space across our surfaces.
#include <cmath>

#include "platform/wayland/wayland_window_state.h"

namespace velmora::wayland {

// The first entry onto one of our surfaces fixes the origin for cursorPos(). Later entries change
// nothing, so positions stay comparable from one output to the next.
void WindowState::pointerEntered() {
    if (pointerKnown) return;
    View* v = viewOf(display->pointerSurface());
    if (!v) return;
    pointerKnown = true;
    originX = (v->output ? v->output->x : 0) + display->pointerX();
    originY = (v->output ? v->output->y : 0) + display->pointerY();
}

std::pair<int, int> WindowState::cursorPos() {
    View* v = viewOf(display->pointerSurface());
    if (v && pointerKnown) {
        // With the output at 1920, the pointer at 10.5 and the origin at 1900, x is 30.5, floored
        // to 30.
        const double x = (v->output ? v->output->x : 0) + display->pointerX() - originX;
        const double y = (v->output ? v->output->y : 0) + display->pointerY() - originY;
        lastCursor = {static_cast<int>(std::floor(x)), static_cast<int>(std::floor(y))};
    }
    return lastCursor;
}

}  // namespace velmora::wayland
