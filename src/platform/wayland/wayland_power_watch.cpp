// SPDX-License-Identifier: MIT
// Following each output's power mode. A power object gives its client exclusive control of the
// output's power, so that while one is held another client (the one that powers the displays
// off when idle) gets none: the saver holds one only for the moment it takes to be told the
// mode, and asks again every second, or four times a second while an output is off, so that
// the show is back at once when it comes on.
#include <wayland-client.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>

#include "platform/wayland/wayland_display.h"
#include "platform/wayland/wayland_output_power.h"

namespace velmora::wayland {

namespace {

constexpr double kAskEverySeconds = 1.0;
constexpr double kAskWhileOffSeconds = 0.25;
// How long one turn waits for the answers; a later one is taken at a later turn.
constexpr int kAnswerWaitMs = 20;

double secondsNow() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

struct Display::PowerListeners {
    // The object goes back as soon as it has answered.
    static void answered(void* data, zwlr_output_power_v1* p, bool off) {
        auto* o = static_cast<Output*>(data);
        power::destroy(p);
        o->powerAsked = nullptr;
        o->display->setPoweredOff(*o, off);
    }
    // A mode the protocol may add later is not taken for off.
    static void mode(void* data, zwlr_output_power_v1* p, std::uint32_t mode) { answered(data, p, mode == power::Off); }
    // No power control there, or another client holds it: counted as on, as without the
    // protocol, so that an answer not given never leaves the show dark.
    static void failed(void* data, zwlr_output_power_v1* p) { answered(data, p, false); }
    static constexpr power::Listener listener{mode, failed};
};

void Display::startPowerWatch(zwlr_output_power_manager_v1* manager) {
    powerQueue_ = wl_display_create_queue(display);
    powerAsker_ = static_cast<wl_proxy*>(wl_proxy_create_wrapper(manager));
    if (!powerQueue_ || !powerAsker_) {
        if (powerAsker_) wl_proxy_wrapper_destroy(powerAsker_);
        if (powerQueue_) wl_event_queue_destroy(powerQueue_);
        powerAsker_ = nullptr;
        powerQueue_ = nullptr;
        power::destroyManager(manager);
        return;
    }
    wl_proxy_set_queue(powerAsker_, powerQueue_);
    powerManager_ = manager;
    powerDueAt_ = 0;
}

void Display::stopPowerWatch() {
    if (!powerManager_) return;
    for (auto& o : outputs_) forgetPower(*o);
    wl_proxy_wrapper_destroy(powerAsker_);
    power::destroyManager(powerManager_);
    wl_event_queue_destroy(powerQueue_);
    powerAsker_ = nullptr;
    powerManager_ = nullptr;
    powerQueue_ = nullptr;
}

void Display::forgetPower(Output& o) {
    if (o.powerAsked) power::destroy(o.powerAsked);
    o.powerAsked = nullptr;
}

void Display::setPoweredOff(Output& o, bool off) {
    if (o.poweredOff == off) return;
    o.poweredOff = off;
    if (outputPowerChanged) outputPowerChanged(o);
}

int Display::msUntilPowerProbe() const {
    if (!powerManager_) return INT_MAX;
    const double left = powerDueAt_ - secondsNow();
    return left <= 0 ? 0 : static_cast<int>(std::min(std::ceil(left * 1000), double{INT_MAX}));
}

bool Display::dispatchPower() { return !powerQueue_ || wl_display_dispatch_queue_pending(display, powerQueue_) >= 0; }

void Display::probePower() {
    if (!powerManager_ || secondsNow() < powerDueAt_) return;
    auto waiting = [this] {
        return std::any_of(outputs_.begin(), outputs_.end(), [](const auto& o) { return o->powerAsked != nullptr; });
    };
    for (auto& o : outputs_) {
        if (o->powerAsked) continue;  // the last question is still open
        o->powerAsked = power::getOutputPower(reinterpret_cast<zwlr_output_power_manager_v1*>(powerAsker_), o->output);
        power::addListener(o->powerAsked, &PowerListeners::listener, o.get());
    }
    // Only this queue is dispatched here: the window's own events wait for its next turn.
    const double until = secondsNow() + kAnswerWaitMs / 1000.0;
    while (waiting()) {
        const double left = until - secondsNow();
        if (left <= 0) break;
        // Answers already read are taken first, so that no wait follows them.
        if (wl_display_dispatch_queue_pending(display, powerQueue_) < 0) break;
        if (!waiting()) break;
        // A failed connection is found out at the window's next turn.
        if (!readAndDispatch(powerQueue_, std::max(1, static_cast<int>(left * 1000)))) break;
    }
    wl_display_flush(display);  // the objects answered go back now
    const bool anyOff =
        std::any_of(outputs_.begin(), outputs_.end(), [](const auto& o) { return o->poweredOff; });
    powerDueAt_ = secondsNow() + (anyOff ? kAskWhileOffSeconds : kAskEverySeconds);
}

}  // namespace velmora::wayland
