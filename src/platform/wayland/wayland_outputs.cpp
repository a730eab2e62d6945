// SPDX-License-Identifier: MIT
// Outputs plugged in, changed or unplugged while the saver runs: a surface follows each one.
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
    for (auto& v : views)
        if (v->output == &o) {
            v->output = nullptr;
            v->doomed = true;
            viewsChanged = true;
        }
}

}  // namespace velmora::wayland
