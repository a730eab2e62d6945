// SPDX-License-Identifier: MIT
#include "platform/wayland/wayland_display.h"

#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <utility>

#include "fractional-scale-v1-client.h"
#include "platform/wayland/wayland_output_power.h"
#include "viewporter-client.h"
#include "wlr-layer-shell-unstable-v1-client.h"
#include "xdg-output-unstable-v1-client.h"
#include "xdg-shell-client.h"

namespace velmora::wayland {

// Keeps one connection to the Wayland compositor and turns its callbacks into state that the rest
// of the program can poll. connect opens the socket and runs two round trips, in which bindGlobal
// picks up the globals and the listeners fill in the outputs and the seat. After that, dispatch
// drives everything: it reads the socket, and the static listeners then store monitor
// descriptions, pointer position and input flags in Output and Display or call the std::function
// hooks. The listeners hold raw pointers to these objects, so both stay at fixed heap addresses
// until their proxies are destroyed.
int Output::width() const {
    // The size from xdg-output wins because it already includes rotation and fractional scaling,
    // which the integer division below cannot express.
    if (logicalWidth > 0) return logicalWidth;
    const bool turned = transform % 2 == 1;  // 90 and 270 degrees, flipped or not
    // The mode describes the unrotated panel, so a quarter turn swaps its sides: mode 3840x2160
    // with transform 1 and scale 2 gives a width of 2160 / 2 = 1080, and height() gives 3840 / 2 =
    // 1920.
    return (turned ? modeHeight : modeWidth) / std::max(scale, 1);
}

int Output::height() const {
    if (logicalHeight > 0) return logicalHeight;
    const bool turned = transform % 2 == 1;
    return (turned ? modeWidth : modeHeight) / std::max(scale, 1);
}

// The C callbacks of every listener, forwarding to the Display.
struct Display::Listeners {
    static void global(void* data, wl_registry*, std::uint32_t name, const char* interface, std::uint32_t version) {
        static_cast<Display*>(data)->bindGlobal(name, interface, version);
    }
    static void globalRemove(void* data, wl_registry*, std::uint32_t name) {
        static_cast<Display*>(data)->removeGlobal(name);
    }
    static constexpr wl_registry_listener registry{global, globalRemove};

    // A compositor may treat a client that leaves pings unanswered as hung, so the serial goes
    // straight back.
    static void ping(void*, xdg_wm_base* base, std::uint32_t serial) { xdg_wm_base_pong(base, serial); }
    static constexpr xdg_wm_base_listener wmBase{ping};

    // wl_output
    static void geometry(void* data, wl_output*, std::int32_t x, std::int32_t y, std::int32_t, std::int32_t,
                         std::int32_t, const char*, const char*, std::int32_t transform) {
        auto* o = static_cast<Output*>(data);
        // Once an xdg-output exists, logicalPosition supplies the position, and a later geometry
        // event must not overwrite it.
        if (!o->xdgOutput) {
            o->x = x;
            o->y = y;
        }
        o->transform = transform;
    }
    static void mode(void* data, wl_output*, std::uint32_t flags, std::int32_t w, std::int32_t h, std::int32_t refresh) {
        // A compositor may also list modes that are not in use; taking one of those would give a
        // wrong size and refresh rate.
        if (!(flags & WL_OUTPUT_MODE_CURRENT)) return;
        auto* o = static_cast<Output*>(data);
        o->modeWidth = w;
        o->modeHeight = h;
        o->refreshMilliHz = refresh;
    }
    static void outputDone(void* data, wl_output*);
    static void scale(void* data, wl_output*, std::int32_t factor) {
        // The lower bound keeps the scale usable as a divisor in width() and height().
        static_cast<Output*>(data)->scale = std::clamp(factor, 1, 16);
    }
    static void outputName(void* data, wl_output*, const char* name) { static_cast<Output*>(data)->name = name; }
    static void outputDescription(void*, wl_output*, const char*) {}
    static constexpr wl_output_listener output{geometry, mode, outputDone, scale, outputName, outputDescription};

    // zxdg_output_v1
    static void logicalPosition(void* data, zxdg_output_v1*, std::int32_t x, std::int32_t y) {
        auto* o = static_cast<Output*>(data);
        o->x = x;
        o->y = y;
    }
    static void logicalSize(void* data, zxdg_output_v1*, std::int32_t w, std::int32_t h) {
        auto* o = static_cast<Output*>(data);
        o->logicalWidth = w;
        o->logicalHeight = h;
    }
    static void xdgDone(void*, zxdg_output_v1*) {}
    static void xdgName(void*, zxdg_output_v1*, const char*) {}
    static void xdgDescription(void*, zxdg_output_v1*, const char*) {}
    static constexpr zxdg_output_v1_listener xdgOutput{logicalPosition, logicalSize, xdgDone, xdgName, xdgDescription};

    static void capabilities(void* data, wl_seat*, std::uint32_t caps) {
        static_cast<Display*>(data)->setSeatCapabilities(caps);
    }
    static void seatName(void*, wl_seat*, const char*) {}
    static constexpr wl_seat_listener seat{capabilities, seatName};

    // wl_keyboard
    static void keymap(void* data, wl_keyboard*, std::uint32_t format, std::int32_t fd, std::uint32_t size);
    // Focus changes are of no interest, but libwayland aborts when an event arrives for a null
    // listener entry, so the empty handlers have to stay.
    static void keyEnter(void*, wl_keyboard*, std::uint32_t, wl_surface*, wl_array*) {}
    static void keyLeave(void*, wl_keyboard*, std::uint32_t, wl_surface*) {}
    static void key(void* data, wl_keyboard*, std::uint32_t, std::uint32_t, std::uint32_t key, std::uint32_t state);
    static void modifiers(void* data, wl_keyboard*, std::uint32_t, std::uint32_t depressed, std::uint32_t latched,
                          std::uint32_t locked, std::uint32_t group) {
        auto* d = static_cast<Display*>(data);
        // Keeps shift, locks and the active layout current, so that key() looks up the text the
        // user would really type. Before the first key map there is no state to update.
        if (d->keyState_) xkb_state_update_mask(d->keyState_, depressed, latched, locked, 0, 0, group);
    }
    static void repeatInfo(void*, wl_keyboard*, std::int32_t, std::int32_t) {}
    static constexpr wl_keyboard_listener keyboard{keymap, keyEnter, keyLeave, key, modifiers, repeatInfo};

    // wl_pointer
    static void pointerEnter(void* data, wl_pointer*, std::uint32_t serial, wl_surface* surface, wl_fixed_t x,
                             wl_fixed_t y) {
        auto* d = static_cast<Display*>(data);
        // Surface and serial must be stored before applyCursor, which needs both. The move flag is
        // left alone, so a surface that appears under a resting pointer does not count as mouse
        // movement.
        d->pointerSurface_ = surface;
        d->enterSerial_ = serial;
        d->pointerX_ = wl_fixed_to_double(x);
        d->pointerY_ = wl_fixed_to_double(y);
        d->applyCursor();
        if (d->pointerEntered) d->pointerEntered();
    }
    static void pointerLeave(void* data, wl_pointer*, std::uint32_t, wl_surface* surface) {
        auto* d = static_cast<Display*>(data);
        // Clears the surface only if it is still the recorded one, so a leave for another surface
        // does not wipe the current one.
        if (d->pointerSurface_ == surface) d->pointerSurface_ = nullptr;
    }
    static void motion(void* data, wl_pointer*, std::uint32_t, wl_fixed_t x, wl_fixed_t y) {
        auto* d = static_cast<Display*>(data);
        // Coordinates are 24.8 fixed point and relative to the surface: a raw 2560 is 10.0.
        // Several motions between two takes leave one flag and the last position.
        d->pointerX_ = wl_fixed_to_double(x);
        d->pointerY_ = wl_fixed_to_double(y);
        d->pointerMoved_ = true;
    }
    static void button(void*, wl_pointer*, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) {}
    static void axis(void*, wl_pointer*, std::uint32_t, std::uint32_t, wl_fixed_t) {}
    static void frame(void*, wl_pointer*) {}
    static void axisSource(void*, wl_pointer*, std::uint32_t) {}
    static void axisStop(void*, wl_pointer*, std::uint32_t, std::uint32_t) {}
    static void axisDiscrete(void*, wl_pointer*, std::uint32_t, std::int32_t) {}
    // The last entry may be null because the seat is bound at version 5 at most, and its event
    // belongs to a later version. Raising that limit in bindGlobal requires handlers here first.
    static constexpr wl_pointer_listener pointer{pointerEnter, pointerLeave, motion, button, axis,
                                                 frame, axisSource, axisStop, axisDiscrete, nullptr};
};

// The compositor sends a description in pieces and closes the batch with done, so outputChanged
// fires here rather than in the single handlers, where it would show a half-updated output.
void Display::Listeners::outputDone(void* data, wl_output*) {
    auto* o = static_cast<Output*>(data);
    o->ready = true;
    if (o->display->outputChanged) o->display->outputChanged(*o);
}

// The compositor hands over a file descriptor that this handler owns and must close on every path.
// The new map and its state are both built before the old pair is released, so a failure at any
// step leaves the previous pair working.
void Display::Listeners::keymap(void* data, wl_keyboard*, std::uint32_t format, std::int32_t fd, std::uint32_t size) {
    auto* d = static_cast<Display*>(data);
    if (format != WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1 || size == 0) {
        close(fd);
        return;
    }
    // Private mapping: newer seats hand out a read-only shared file.
    void* map = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    // A mapping outlives its descriptor, so it can be closed here for success and failure alike.
    close(fd);
    if (map == MAP_FAILED) return;
    const char* text = static_cast<const char*>(map);
    // strnlen stops at the mapped size, so a text without a terminating zero is not read past its
    // end.
    xkb_keymap* km = xkb_keymap_new_from_buffer(d->xkb_, text, strnlen(text, size), XKB_KEYMAP_FORMAT_TEXT_V1,
                                                XKB_KEYMAP_COMPILE_NO_FLAGS);
    munmap(map, size);
    if (!km) return;  // the previous map (or none) stays
    xkb_state* st = xkb_state_new(km);
    if (!st) {
        xkb_keymap_unref(km);
        return;
    }
    if (d->keyState_) xkb_state_unref(d->keyState_);
    if (d->keymap_) xkb_keymap_unref(d->keymap_);
    d->keymap_ = km;
    d->keyState_ = st;
}

void Display::Listeners::key(void* data, wl_keyboard*, std::uint32_t, std::uint32_t, std::uint32_t key,
                             std::uint32_t state) {
    auto* d = static_cast<Display*>(data);
    if (state != WL_KEYBOARD_KEY_STATE_PRESSED) return;
    if (!d->keyState_) {
        // Without a key map nothing tells a character key from a modifier: any key closes, so
        // the saver stays closable.
        d->keyCharacter_ = true;
        return;
    }
    // Only the length matters, so a text cut off by the buffer still counts. Key code 30 is looked
    // up as 38, which gives "a" on a US layout; shift alone gives length 0 and leaves the flag
    // unset.
    char text[16];
    // Evdev key codes are 8 below the XKB ones.
    if (xkb_state_key_get_utf8(d->keyState_, key + 8, text, sizeof text) > 0) d->keyCharacter_ = true;
}

std::unique_ptr<Display> Display::connect(const char* name, std::string& error) {
    wl_display* dpy = wl_display_connect(name);
    if (!dpy) {
        const char* env = name ? name : std::getenv("WAYLAND_DISPLAY");
        error = std::string("cannot connect to the Wayland compositor \"") + (env ? env : "wayland-0") + "\"";
        return nullptr;
    }
    std::unique_ptr<Display> d(new Display());
    // Set before anything can fail, because the destructor disconnects only when display is set;
    // each error return below relies on it for cleaning up.
    d->display = dpy;
    d->xkb_ = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    d->registry_ = wl_display_get_registry(dpy);
    wl_registry_add_listener(d->registry_, &Listeners::registry, d.get());
    // The globals, then the outputs' and the seat's first events.
    if (!d->roundtrip() || !d->roundtrip()) {
        error = "the Wayland compositor closed the connection";
        return nullptr;
    }
    // The one global a run cannot do without; the other global pointers stay null where the
    // compositor lacks them, and their users have to check.
    if (!d->compositor) {
        error = "the Wayland compositor offers no wl_compositor";
        return nullptr;
    }
    d->probePower();  // so that outputs already off are known before anything is drawn
    return d;
}

// Objects go before what they were made from, and the connection goes last, since destroying a
// proxy needs a live wl_display. Each output's power state is dropped before stopPowerWatch ends
// the watch itself.
Display::~Display() {
    if (!display) return;
    if (keyboard_) wl_keyboard_destroy(keyboard_);
    if (pointer_) wl_pointer_destroy(pointer_);
    if (seat_) wl_seat_destroy(seat_);
    for (auto& o : outputs_) {
        forgetPower(*o);
        if (o->xdgOutput) zxdg_output_v1_destroy(o->xdgOutput);
        wl_output_destroy(o->output);
    }
    stopPowerWatch();
    if (xdgOutputManager) zxdg_output_manager_v1_destroy(xdgOutputManager);
    if (viewporter) wp_viewporter_destroy(viewporter);
    if (fractionalScale) wp_fractional_scale_manager_v1_destroy(fractionalScale);
    if (layerShell) zwlr_layer_shell_v1_destroy(layerShell);
    if (wmBase) xdg_wm_base_destroy(wmBase);
    if (compositor) wl_compositor_destroy(compositor);
    if (registry_) wl_registry_destroy(registry_);
    if (keyState_) xkb_state_unref(keyState_);
    if (keymap_) xkb_keymap_unref(keymap_);
    if (xkb_) xkb_context_unref(xkb_);
    wl_display_disconnect(display);
}

// Called for each announced global, at start and whenever one appears later. Except for outputs,
// the first of each kind is kept and further ones are ignored.
void Display::bindGlobal(std::uint32_t name, const char* interface, std::uint32_t version) {
    auto bind = [&](const wl_interface* iface, std::uint32_t highest) {
        // Binding above the offered version is a protocol error, and binding above the highest one
        // handled here could bring events without a handler. With a limit of 4, an offer of 6
        // binds 4 and an offer of 3 binds 3.
        return wl_registry_bind(registry_, name, iface, std::min(version, highest));
    };
    const std::string_view iface(interface);
    if (iface == wl_compositor_interface.name && !compositor) {
        // Version 3 has set_buffer_scale.
        compositor = static_cast<wl_compositor*>(bind(&wl_compositor_interface, 4));
    } else if (iface == xdg_wm_base_interface.name && !wmBase) {
        wmBase = static_cast<xdg_wm_base*>(bind(&xdg_wm_base_interface, 2));
        xdg_wm_base_add_listener(wmBase, &Listeners::wmBase, this);
    } else if (iface == zwlr_layer_shell_v1_interface.name && !layerShell) {
        layerShell = static_cast<zwlr_layer_shell_v1*>(bind(&zwlr_layer_shell_v1_interface, 4));
    } else if (iface == wp_fractional_scale_manager_v1_interface.name && !fractionalScale) {
        fractionalScale = static_cast<wp_fractional_scale_manager_v1*>(bind(&wp_fractional_scale_manager_v1_interface, 1));
    } else if (iface == wp_viewporter_interface.name && !viewporter) {
        viewporter = static_cast<wp_viewporter*>(bind(&wp_viewporter_interface, 1));
    } else if (iface == zxdg_output_manager_v1_interface.name && !xdgOutputManager) {
        xdgOutputManager = static_cast<zxdg_output_manager_v1*>(bind(&zxdg_output_manager_v1_interface, 3));
        // Globals come in no fixed order: outputs announced before the manager get their
        // xdg-output here, later ones in addOutput.
        for (auto& o : outputs_) {
            if (o->xdgOutput) continue;
            o->xdgOutput = zxdg_output_manager_v1_get_xdg_output(xdgOutputManager, o->output);
            zxdg_output_v1_add_listener(o->xdgOutput, &Listeners::xdgOutput, o.get());
        }
    } else if (iface == power::managerInterface.name && !powerManager_) {
        startPowerWatch(static_cast<zwlr_output_power_manager_v1*>(bind(&power::managerInterface, 1)));
    } else if (iface == wl_output_interface.name) {
        addOutput(name, version);
    } else if (iface == wl_seat_interface.name && !seat_) {
        seat_ = static_cast<wl_seat*>(bind(&wl_seat_interface, 5));
        // The registry's number for the seat, which removeGlobal compares; it is not the text that
        // the seatName handler receives.
        seatName_ = name;
        seatVersion_ = std::min(version, 5u);
        wl_seat_add_listener(seat_, &Listeners::seat, this);
    }
}

void Display::addOutput(std::uint32_t name, std::uint32_t version) {
    // Allocated on its own because the listeners keep its address, which must not change when
    // outputs_ grows.
    auto o = std::make_unique<Output>();
    o->globalName = name;
    o->display = this;
    // Version 2 brings done and scale, version 4 the name.
    o->output = static_cast<wl_output*>(wl_registry_bind(registry_, name, &wl_output_interface, std::min(version, 4u)));
    // A version 1 output never sends done, so nothing else would ever mark it ready.
    if (version < 2) o->ready = true;
    wl_output_add_listener(o->output, &Listeners::output, o.get());
    if (xdgOutputManager) {
        o->xdgOutput = zxdg_output_manager_v1_get_xdg_output(xdgOutputManager, o->output);
        zxdg_output_v1_add_listener(o->xdgOutput, &Listeners::xdgOutput, o.get());
    }
    outputs_.push_back(std::move(o));
    powerDueAt_ = 0;  // its mode at the next turn
}

void Display::removeGlobal(std::uint32_t name) {
    auto it = std::find_if(outputs_.begin(), outputs_.end(), [&](const auto& o) { return o->globalName == name; });
    if (it != outputs_.end()) {
        // Taken out of the list first, so that outputs() no longer shows it while outputRemoved
        // runs, yet the object lives until this function returns.
        std::unique_ptr<Output> gone = std::move(*it);
        outputs_.erase(it);
        if (outputRemoved) outputRemoved(*gone);
        forgetPower(*gone);
        if (gone->xdgOutput) zxdg_output_v1_destroy(gone->xdgOutput);
        // Release also tells the compositor to drop its side; destroy frees only the client's
        // proxy and is what older versions have to use.
        if (wl_output_get_version(gone->output) >= WL_OUTPUT_RELEASE_SINCE_VERSION)
            wl_output_release(gone->output);
        else
            wl_output_destroy(gone->output);
        return;
    }
    if (seat_ && name == seatName_) {
        // Lets go of the keyboard and pointer while their seat still exists. With seat_ null
        // afterwards, bindGlobal accepts the next seat announced.
        setSeatCapabilities(0);
        wl_seat_destroy(seat_);
        seat_ = nullptr;
    }
}

// Each event carries the full set of capabilities, so devices are created or dropped by comparing
// it with what is already held; repeating the same set changes nothing.
void Display::setSeatCapabilities(std::uint32_t caps) {
    // One test serves both devices: they inherit the seat's version, and the release request came
    // to keyboard and pointer in the same version, 3.
    const bool release = seatVersion_ >= WL_KEYBOARD_RELEASE_SINCE_VERSION;
    if ((caps & WL_SEAT_CAPABILITY_KEYBOARD) && !keyboard_) {
        keyboard_ = wl_seat_get_keyboard(seat_);
        wl_keyboard_add_listener(keyboard_, &Listeners::keyboard, this);
    } else if (!(caps & WL_SEAT_CAPABILITY_KEYBOARD) && keyboard_) {
        release ? wl_keyboard_release(keyboard_) : wl_keyboard_destroy(keyboard_);
        // The key map and its state stay; they are replaced by the next keymap event or freed by
        // the destructor.
        keyboard_ = nullptr;
    }
    if ((caps & WL_SEAT_CAPABILITY_POINTER) && !pointer_) {
        pointer_ = wl_seat_get_pointer(seat_);
        wl_pointer_add_listener(pointer_, &Listeners::pointer, this);
    } else if (!(caps & WL_SEAT_CAPABILITY_POINTER) && pointer_) {
        release ? wl_pointer_release(pointer_) : wl_pointer_destroy(pointer_);
        pointer_ = nullptr;
        // A released pointer delivers no leave event, so the surface has to be cleared by hand.
        pointerSurface_ = nullptr;
    }
}

// The cursor image is valid only for the current enter, and the request needs that enter's serial,
// so this runs again on every pointerEnter as well as when the setting changes.
void Display::applyCursor() {
    // A null cursor surface hides the pointer while it is over the entered surface.
    if (cursorHidden_ && pointer_ && pointerSurface_) wl_pointer_set_cursor(pointer_, enterSerial_, nullptr, 0, 0);
}

void Display::setCursorHidden(bool hidden) {
    cursorHidden_ = hidden;
    applyCursor();
}

void Display::forgetSurface(wl_surface* surface) {
    // Without this the pointer would dangle, and a new surface allocated at the same address could
    // be mistaken for the old one.
    if (pointerSurface_ == surface) pointerSurface_ = nullptr;
}

// Reads and clears in one step, so any number of key presses since the last call is reported once.
bool Display::takeKeyCharacter() { return std::exchange(keyCharacter_, false); }
bool Display::takePointerMoved() { return std::exchange(pointerMoved_, false); }

bool Display::failed() const { return wl_display_get_error(display) != 0; }

// The call returns the number of events dispatched, so 0 is a success and only a negative value is
// a failure.
bool Display::roundtrip() { return wl_display_roundtrip(display) >= 0; }

// Follows libwayland's read protocol: announce the read, flush, poll, then read or cancel. A
// timeout of 0 only collects what is already there, a negative one waits without limit, and a
// timeout or interrupted wait still returns true.
bool Display::readAndDispatch(wl_event_queue* queue, int timeoutMs) {
    const auto pending = [&] {
        return queue ? wl_display_dispatch_queue_pending(display, queue) : wl_display_dispatch_pending(display);
    };
    // Preparing fails while the queue still holds events, so they are dispatched until it is
    // empty; otherwise poll could sleep with work already waiting.
    while ((queue ? wl_display_prepare_read_queue(display, queue) : wl_display_prepare_read(display)) != 0)
        if (pending() < 0) return false;
    // Requests must leave before the wait, or the answers waited for would never come. EAGAIN
    // means only that the socket is full; the rest goes out with a later flush.
    if (wl_display_flush(display) < 0 && errno != EAGAIN) {
        // Each successful prepare needs a read or a cancel, or other readers of this display would
        // block.
        wl_display_cancel_read(display);
        return false;
    }
    pollfd p{wl_display_get_fd(display), POLLIN, 0};
    const int r = poll(&p, 1, timeoutMs);
    // Readable data is tested before the error flags, so that what the compositor sent just before
    // hanging up is still read.
    if (r > 0 && (p.revents & POLLIN)) {
        if (wl_display_read_events(display) < 0) return false;
    } else {
        wl_display_cancel_read(display);
        if (r > 0 && (p.revents & (POLLERR | POLLHUP))) return false;
    }
    // Reading sorts the events into all queues, but only the requested queue is dispatched; events
    // for others wait for their own turn.
    return pending() >= 0;
}

// The wait is cut short when a power probe falls due: with 1000 ms asked for and 300 ms left until
// the probe, it lasts 300 ms at most. A true result therefore does not mean that events came or
// that the full time passed. The power answers are dispatched last, and only if the connection
// still works.
bool Display::dispatch(int timeoutMs) {
    probePower();
    return readAndDispatch(nullptr, std::min(timeoutMs, msUntilPowerProbe())) && dispatchPower();
}

}  // namespace velmora::wayland
