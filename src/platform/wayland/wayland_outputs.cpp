// SPDX-License-Identifier: MIT
// Outputs plugged in, changed, unplugged, powered off or on while the saver runs: a surface
// follows each one, and one whose outputs are all off counts as unseen.
#include <wayland-client.h>

#include <algorithm>

#include "platform/wayland/wayland_window_state.h"

namespace velmora::wayland {

void WindowState::reap() {
    for (auto it = views.begin(); it != views.end();) {
        if ((*it)->doomed) {
            destroyView(**it);
            it = views.erase(it);
            viewsChanged = true;
        } else {
            ++it;
        }
    }
    currentToPrimary();
}

void WindowState::outputChanged(Output& o) {
    if (mode != WindowMode::FullScreen && mode != WindowMode::Wallpaper) return;
    bool has = false;
    for (auto& v : views)
        if (v->output == &o && !v->doomed) {
            has = true;
            // A new scale or mode; a layer surface also gets a new configure.
            updateSize(*v);
        }
    if (!has) createView(&o);
}

void WindowState::outputRemoved(Output& o) {
    for (auto& v : views) {
        std::erase(v->entered, o.output);
        if (v->output == &o) {
            v->output = nullptr;
            v->doomed = true;
            viewsChanged = true;
        }
    }
}

void WindowState::outputPowerChanged(Output& o) {
    if (o.poweredOff) return;
    // Back on: a frame callback asked for while it was off may never come (no frames are shown
    // on an output that is off), so its surfaces draw the present at once instead of waiting.
    for (auto& v : views)
        if (v->frameCallback && (v->output == &o || std::ranges::count(v->entered, o.output))) {
            wl_callback_destroy(v->frameCallback);
            v->frameCallback = nullptr;
        }
}

bool WindowState::dark(const View& v) const {
    bool any = false;
    for (const auto& o : display->outputs()) {
        if (o.get() != v.output && !std::ranges::count(v.entered, o->output)) continue;
        if (!o->poweredOff) return false;
        any = true;
    }
    return any;
}

}  // namespace velmora::wayland
